/*
 * Checks that a terminal changed by a program is put back however the process ends: by Ctrl-C, by
 * a fatal signal or through exit. The signal cases go through RunChild, which reports the wait
 * status, the bytes that reached the pty's master side and the modes left on the slave. The exit
 * case forks by itself, and the last case stays in the test process and compares signal
 * dispositions instead.
 */
#include "platform/signals/break_handler.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace tq {
namespace {

// A pty whose slave plays the user's terminal. Each case forks: the child
// arms a handler, spoils the terminal modes as full-screen mode does, and is
// signalled; the parent checks how it ended and what the terminal looks like
// afterwards.
class BreakHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios t{};
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    t.c_lflag |= ICANON | ECHO | ISIG;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }

  struct Outcome {
    int status;
    std::string written;
    tcflag_t lflag;
  };

  // The handler is built before the modes are spoiled, since the cases expect the good modes back.
  // The parent keeps its own slave descriptor open, so the modes can still be read after the child
  // is gone.
  Outcome RunChild(int signal, bool fullScreen, bool owned) {
    pid_t pid = fork();
    if (pid == 0) {
      BreakHandler handler(slave_);
      handler.SetResetSequence("<reset>");
      handler.SetFullScreen(fullScreen);
      handler.SetTerminalOwned(owned);
      termios raw{};
      tcgetattr(slave_, &raw);
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      tcsetattr(slave_, TCSANOW, &raw);
      raise(signal);
      _exit(99);  // not reached when the handler works
    }
    Outcome out{};
    waitpid(pid, &out.status, 0);
    pollfd p{master_, POLLIN, 0};
    // With the slave still open here there is no end of file, so 100 ms of silence counts as the
    // end; a child that wrote nothing leaves written empty.
    while (poll(&p, 1, 100) > 0) {
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.written.append(buf, static_cast<size_t>(n));
    }
    termios now{};
    tcgetattr(slave_, &now);
    out.lflag = now.c_lflag;
    return out;
  }

  int master_ = -1, slave_ = -1;
};

TEST_F(BreakHandlerTest, CtrlCRestoresAndEndsWithExitCode0) {
  Outcome o = RunChild(SIGINT, true, true);
  ASSERT_TRUE(WIFEXITED(o.status));
  EXPECT_EQ(WEXITSTATUS(o.status), 0);
  EXPECT_EQ(o.written, "<reset>");
  EXPECT_EQ(o.lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

TEST_F(BreakHandlerTest, TerminationHangUpAndCrashesRestoreAndEndBySignal) {
  // One pty serves the whole loop: each round starts with the modes the previous child left and
  // with its output already drained.
  for (int signal : {SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    Outcome o = RunChild(signal, true, true);
    ASSERT_TRUE(WIFSIGNALED(o.status)) << signal;
    EXPECT_EQ(WTERMSIG(o.status), signal);
    EXPECT_EQ(o.written, "<reset>");
    EXPECT_EQ(o.lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  }
}

TEST_F(BreakHandlerTest, LineModeRestoresModesOnly) {
  Outcome o = RunChild(SIGINT, false, true);
  EXPECT_EQ(o.written, "");
  EXPECT_EQ(o.lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

TEST_F(BreakHandlerTest, TerminalLentToAChildIsLeftAlone) {
  // Full screen is set, yet lack of ownership wins: the signal still ends the child, but no reset
  // is written and both flags stay cleared.
  Outcome o = RunChild(SIGTERM, true, false);
  ASSERT_TRUE(WIFSIGNALED(o.status));
  EXPECT_EQ(o.written, "");
  EXPECT_EQ(o.lflag & (ICANON | ECHO), 0u);
}

TEST_F(BreakHandlerTest, ExitWhileFullScreenRestores) {
  pid_t pid = fork();
  if (pid == 0) {
    static BreakHandler* handler = new BreakHandler(slave_);  // outlives exit()
    handler->SetResetSequence("<reset>");
    handler->SetFullScreen(true);
    // exit() does not destroy the heap object, so the reset has to come from work done at exit,
    // not from the destructor.
    std::exit(5);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  char buf[64];
  pollfd p{master_, POLLIN, 0};
  ASSERT_GT(poll(&p, 1, 1000), 0);
  ssize_t n = read(master_, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "<reset>");
}

TEST_F(BreakHandlerTest, DestroyedHandlerPutsTheOldDispositionsBack) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    {
      // No terminal is needed to compare dispositions. The inner scope matters, because the
      // destructor must run before the final query.
      BreakHandler handler(-1);
      struct sigaction during {};
      sigaction(signal, nullptr, &during);
      EXPECT_NE(during.sa_handler, before.sa_handler) << signal;
    }
    struct sigaction after {};
    sigaction(signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << signal;
  }
}

}  // namespace
}  // namespace tq
