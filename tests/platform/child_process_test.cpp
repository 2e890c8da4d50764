/*
 * Runs small shell scripts through RunChildProgram and checks its 16-bit result: a plain exit
 * code, a kind of ending combined with a signal number, or a DOS error. The program is looked for
 * in the current directory and then in the fallback, so the fixture moves the whole test process
 * into a fresh tree. The console records whether the terminal was handed over and taken back.
 */
#include "platform/process/child_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console/memory_console.h"

namespace tq {
namespace {

namespace fs = std::filesystem;

// A fresh current directory per test, and an empty fallback directory, so
// that nothing but what the test puts there can be found.
class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char pattern[] = "/tmp/tq-child-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "fallback");
    fs::create_directories(root_ / "bin");
    saved_ = fs::current_path();
    fs::current_path(root_ / "cwd");
    search_.fallback = root_ / "fallback";
  }
  void TearDown() override {
    // Leave the tree before deleting it, so that the process is not left in a directory that no
    // longer exists.
    fs::current_path(saved_);
    fs::remove_all(root_);
  }

  static void Script(const fs::path& path, const std::string& body, fs::perms perms) {
    // The temporary stream closes at the end of the statement, so the script is complete and no
    // longer open for writing when it is run. An existing file is overwritten, which lets a case
    // change its script between runs.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, perms);
  }
  static constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec;

  uint16_t Run() { return RunChildProgram("TQDATA.EXE", console_, search_); }

  fs::path root_, saved_;
  ProgramSearch search_;
  MemoryConsole console_;
};

TEST_F(ChildProcessTest, ExitCodeInTheLowByte) {
  Script("TQDATA.EXE", "exit 1", kExecutable);
  EXPECT_EQ(Run(), 1);
  Script("TQDATA.EXE", "exit 0", kExecutable);
  EXPECT_EQ(Run(), 0);
  Script("TQDATA.EXE", "exit 255", kExecutable);
  EXPECT_EQ(Run(), 255);
}

TEST_F(ChildProcessTest, TerminalIsReleasedAroundTheRun) {
  Script("TQDATA.EXE", "exit 0", kExecutable);
  Run();
  EXPECT_EQ(console_.Releases(), 1);
  EXPECT_EQ(console_.Reclaims(), 1);
}

TEST_F(ChildProcessTest, MissingProgramIsDosError2) {
  EXPECT_EQ(Run(), kDosFileNotFound);
  EXPECT_EQ(console_.Releases(), 0);  // nothing started, nothing given away
}

TEST_F(ChildProcessTest, FileThatMayNotRunIsDosError5) {
  // With no execute bit set at all, even root may not run the file, so the result does not depend
  // on the user.
  Script("TQDATA.EXE", "exit 0", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Run(), kDosAccessDenied);
}

TEST_F(ChildProcessTest, FileThatIsNoProgramIsDosError11) {
  std::ofstream("TQDATA.EXE") << "MZ not really\n";
  // The execute bits get the file past the permission check, so that its contents are what makes
  // the start fail.
  fs::permissions("TQDATA.EXE", kExecutable);
  EXPECT_EQ(Run(), kDosBadFormat);
}

TEST_F(ChildProcessTest, NameMatchesWithoutRegardToCase) {
  Script("tqdata.exe", "exit 3", kExecutable);
  EXPECT_EQ(Run(), 3);
  // Removed so that the bare name is tested alone; it then stays in place to compete with the
  // exact name below.
  fs::remove("tqdata.exe");
  Script("tqdata", "exit 4", kExecutable);
  EXPECT_EQ(Run(), 4);
  // The exact name wins over the bare one.
  Script("TqData.Exe", "exit 6", kExecutable);
  EXPECT_EQ(Run(), 6);
}

TEST_F(ChildProcessTest, DirectoryOfTheSameNameDoesNotCount) {
  fs::create_directory("tqdata");
  EXPECT_EQ(Run(), kDosFileNotFound);
}

TEST_F(ChildProcessTest, NeverAlongPath) {
  Script(root_ / "bin" / "TQDATA.EXE", "exit 7", kExecutable);
  Script(root_ / "bin" / "tqdata", "exit 7", kExecutable);
  const char* oldPath = std::getenv("PATH");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = oldPath ? oldPath : "";
  setenv("PATH", ((root_ / "bin").string() + ":" + saved).c_str(), 1);
  const uint16_t result = Run();
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(result, kDosFileNotFound);
}

TEST_F(ChildProcessTest, FallsBackToTheExecutablesDirectory) {
  Script(root_ / "fallback" / "tqdata", "exit 9", kExecutable);
  EXPECT_EQ(Run(), 9);
  // The current directory still comes first.
  Script("TQDATA.EXE", "exit 8", kExecutable);
  EXPECT_EQ(Run(), 8);
}

TEST_F(ChildProcessTest, ChildRunsInTheCurrentDirectoryWithNoArguments) {
  Script("TQDATA.EXE", "echo \"$#:$(pwd)\" > out.txt; exit 0", kExecutable);
  ASSERT_EQ(Run(), 0);
  std::string line;
  std::getline(std::ifstream("out.txt"), line);
  // The script writes its argument count and directory, such as "0:" followed by the path of cwd.
  // The canonical path keeps a symbolic link on the way from spoiling the comparison.
  EXPECT_EQ(line, "0:" + fs::canonical(root_ / "cwd").string());
}

TEST_F(ChildProcessTest, ChildEndedByCtrlCIsTerminationType1) {
  // The shell signals itself; the sleep keeps it from exiting normally first. The expected value
  // carries the signal number beside the kind of ending, here 2 for SIGINT on Linux.
  Script("TQDATA.EXE", "kill -INT $$; sleep 5", kExecutable);
  EXPECT_EQ(Run(), kEndedByCtrlC | SIGINT);
}

TEST_F(ChildProcessTest, ChildEndedByAnotherSignalIsTerminationType2) {
  Script("TQDATA.EXE", "kill -TERM $$; sleep 5", kExecutable);
  EXPECT_EQ(Run(), kEndedByCriticalError | SIGTERM);
}

// PPID names this test process only if the script is its direct child. Without protection during
// the run, the signal would end the test program itself.
TEST_F(ChildProcessTest, CtrlCWhileTheChildRunsOnlyReachesTheChild) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  // The child interrupts us; we must live on and see its own exit code.
  Script("TQDATA.EXE", "kill -INT $PPID; exit 3", kExecutable);
  EXPECT_EQ(Run(), 3);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);  // put back afterwards
}

// An ignored signal stays ignored across exec, whereas a caught one returns to its default. SIGINT
// is signal 2, so it is bit value 2 in the last hex digit of SigIgn: the digits listed in the
// pattern are those with that bit set, such as 3 when SIGHUP is ignored too. A match makes the
// script exit with 1.
TEST_F(ChildProcessTest, ChildGetsDefaultCtrlCHandling) {
  // The front end ignores SIGINT during the run; the child must not inherit that.
  Script("TQDATA.EXE", "grep -q '^SigIgn:.*[2367abef]$' /proc/$$/status && exit 1; exit 0",
         kExecutable);
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace tq
