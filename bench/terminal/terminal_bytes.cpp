// What the field editor costs on a real terminal: the bytes sent while typing
// 40 characters into a path field and while moving through a full error box,
// against the bytes of one full repaint of the screen. The terminal is a
// pseudo-terminal whose other end is drained by a thread.
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/console/terminal_console.h"
#include "tests/support/memory_file_system.h"
#include "textui/editor.h"
#include "textui/screen.h"

namespace {

struct Pty {
  int master = -1;
  int slave = -1;
  std::atomic<bool> stop{false};
  std::thread drain;

  Pty() {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::perror("openpty");
    drain = std::thread([this] {
      char buf[4096];
      while (!stop) {
        if (::read(master, buf, sizeof buf) <= 0) break;
      }
    });
  }
  ~Pty() {
    stop = true;
    ::close(slave);
    ::close(master);
    drain.join();
  }
  void Type(const std::string& bytes) const {
    if (::write(master, bytes.data(), bytes.size()) < 0) std::perror("write");
  }
};

// The path screen's layout: a coloured full screen, a border, two lines of
// instructions and eleven labelled values.
tq::Window DrawPathScreenLike(tq::Session& session) {
  const tq::ColourSet& c = session.ScreenColours();
  tq::Window w = session.OpenWindow(0, 0, 80, 25, c.screenText, true);
  session.DrawBorder(w, c.frameText);
  session.GotoXY(w, 2, 0);
  session.WriteText(w, "Complete path for all directories.  Must be VALID or BLANK to exit.",
                    c.frameText);
  session.GotoXY(w, 2, 24);
  session.WriteText(w, "Use WP editing commands.  F7 to exit this screen.", c.frameText);
  for (int k = 1; k <= 11; ++k) {
    session.GotoXY(w, 1, 2 * k);
    session.WriteText(w, "        User Form Path " + std::to_string(k) + " -", c.screenText);
    session.GotoXY(w, 28, 2 * k);
    session.WriteText(w, "C:\\FORMS\\", c.valueText);
  }
  session.PlaceCursor(w);
  return w;
}

}  // namespace

int main() {
  Pty pty;
  tq::TerminalOptions options;
  options.inFd = pty.slave;
  options.outFd = pty.slave;
  options.stdoutFd = pty.slave;
  options.terminalType = "xterm-256color";
  auto console = tq::TerminalConsole::Open(options);
  if (!console) {
    std::fprintf(stderr, "cannot open the terminal console\n");
    return 1;
  }
  tq::MemoryFileSystem files;  // the screens read no file
  tq::Session session(*console, false, files);

  const uint64_t start = console->BytesSent();
  tq::Window screen = DrawPathScreenLike(session);
  const uint64_t repaint = console->BytesSent() - start;

  // 40 characters typed into an empty 45-character field, then F7.
  std::string keys(40, 'a');
  keys += "\x1b[18~";
  pty.Type(keys);
  std::array<char, 45> path{};
  tq::EditWindow field;
  field.left = 28;
  field.right = 72;
  field.top = field.bottom = 2;
  field.mode = tq::kEditCapitals;
  field.colours = session.ScreenColours();
  const uint64_t beforeTyping = console->BytesSent();
  tq::EditText(session, field, path);
  const uint64_t typing = console->BytesSent() - beforeTyping;

  // A message that fills the error box, walked through with the arrows and
  // the page keys, then closed.
  std::string message;
  while (message.size() < 400) message += "Cannot find your form : LEASE.WP ";
  session.SetErrorText(message);
  std::string moves;
  for (int i = 0; i < 20; ++i) moves += "\x1b[B";  // Down
  for (int i = 0; i < 20; ++i) moves += "\x1b[C";  // Right
  for (int i = 0; i < 20; ++i) moves += "\x1b[A";  // Up
  moves += "\x1b[6~\x1b[5~";                       // PgDn, PgUp
  const int moveCount = 62;
  moves += "\x1b[18~";
  pty.Type(moves);
  const uint64_t beforeBox = console->BytesSent();
  session.ShowErrorBox();
  const uint64_t box = console->BytesSent() - beforeBox;
  session.CloseWindow(screen);

  std::printf("full repaint of the path screen: %llu bytes\n",
              static_cast<unsigned long long>(repaint));
  std::printf("typing 40 characters: %llu bytes, %.1f per character = %.4f of a repaint\n",
              static_cast<unsigned long long>(typing), typing / 41.0, typing / 41.0 / repaint);
  std::printf("error box: open, %d moves, close: %llu bytes, %.1f per key = %.4f of a repaint\n",
              moveCount, static_cast<unsigned long long>(box), box / (moveCount + 1.0),
              box / (moveCount + 1.0) / repaint);
  return 0;
}
