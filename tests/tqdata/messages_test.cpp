// Every message tqdata shows fits the screen: a message longer than a row is
// broken at a blank onto the next one, so read back from the screen it is
// whole; none runs past the last row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tqdata/tq_proc.h"
#include "tqdata_harness.h"

namespace tq::tqdata::testing {
namespace {

// The screen's text with each row's trailing blanks gone, rows joined by one
// blank: a message broken at blanks reads as it was written.
std::string Joined(const ScreenMemory& screen) {
  std::string text;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line = Row(screen, row);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + " ";
  }
  return text;
}

bool ShownWhole(const Office& office, const std::string& message) {
  for (const ScreenMemory& s : office.Reads())
    if (Joined(s).find(message) != std::string::npos) return true;
  return false;
}

struct Database {
  const db::TableLayout* layout;
  const char* key;  // the main menu's digit for it
};
const Database kDatabases[] = {{&db::kAttorney, "1"},
                               {&db::kCourts, "2"},
                               {&db::kCaptions, "3"},
                               {&db::kForms, "4"},
                               {&db::kSignatures, "5"}};

// Each refusal of each database's table, provoked in a whole session: the
// message is on the screen whole, also the longest, the lock's.
TEST(Messages, EveryRefusalOfEveryDatabaseIsShownWhole) {
  for (const Database& d : kDatabases) {
    const std::string name(d.layout->fileName);
    struct Refusal {
      const char* what;
      std::string message;
    };
    const Refusal refusals[] = {
        {"missing", name + " not found"},
        {"being read", name + " is being read by another program; try again when it has "
                              "finished"},
        {"count too small", name +
                                " is damaged: its header counts 0 records, but 1 are "
                                "there; run 'tqtable repair " +
                                name + "'"},
        {"read-only", name + " cannot be opened for writing: permission denied"},
        {"damaged", name + " is not a dBASE III table (first byte FFh)"},
    };
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(name + " " + r.what);
      Office office;
      office.CreateAllTables();
      std::unique_ptr<table::FileLock> lock;
      const std::string what = r.what;
      if (what == "missing") {
        EXPECT_TRUE(office.env().Remove(name));
      }
      if (what == "being read") {  // by readers that keep it past the bound (here none)
        office.env().SetLockPatience({});
        Result<std::unique_ptr<FileLock>> reader =
            office.env().files().Lock(name, LockKind::kShared);
        ASSERT_TRUE(reader);
        lock = std::move(*reader);
      }
      if (what == "count too small") {
        std::string bytes = *office.env().FileBytes(name);
        bytes.pop_back();  // the 1Ah: one whole record after the count of 0
        bytes += std::string(d.layout->RecordLength(), ' ') + "\x1A";
        office.env().SetFile(name, bytes);
      }
      if (what == "read-only") office.env().SetReadOnly(name, true);
      if (what == "damaged") office.env().SetFile(name, std::string(40, '\xFF'));
      office.Run(std::string(d.key) + " 0");
      EXPECT_TRUE(ShownWhole(office, r.message)) << r.message;
      EXPECT_TRUE(ShownWhole(office, r.message + " Press any key to continue."));
    }
  }
}

// The messages the work on a database shows, with the longest names, through
// the layout at every row the screens show them on.
TEST(Messages, EveryMessageIsLaidOutWholeWithinTheScreen) {
  std::vector<std::string> messages;
  for (const db::TableLayout* layout : db::kAllTables) {
    const std::string table(layout->fileName);
    const std::string temporary(layout->tempFileName);
    messages.insert(
        messages.end(),
        {table + " is open for changes in another program; try again when it has finished",
         table + " is a link out of drive C:", table + " is a directory",
         table + " cannot be opened for writing: no space left on device",
         temporary + " could not be written; the records of this run are not added",
         table + " could not be written; the change is not kept",
         table + " could not be written; the record is not marked",
         "Preparing temporary file \"" + temporary + "\" to add records...",
         "Appending new records from temporary file \"" + temporary + "\"...",
         table + " is being read by another program; try again when it has finished",
         table + " is being changed in another program. View it without changes? (y/n)",
         table + " could not be extended; the 12 records typed stay in " + temporary +
             " and are offered the next time",
         temporary + " could not be written; the records typed before this one stay there "
                     "and are offered the next time",
         "The records typed earlier stay in " + temporary +
             " until they are added; add them before typing more.",
         "12 records typed earlier could not be added. Add them now? (y/n)"});
  }
  messages.push_back(std::string(100, 'X'));  // no blank to break at: broken at the row's end
  for (const std::string& message : messages) {
    for (int row : {17, 21, 22, 23, 24}) {
      SCOPED_TRACE(message + " at row " + std::to_string(row));
      Office office;
      const MessagePlace used = SayMessage(office.state(), row, message, 1);
      EXPECT_GE(used.first, 0);
      EXPECT_LE(used.end, kScreenRows - 1);  // a row left for what follows
      std::string shown;
      for (int r = used.first; r < used.end; ++r) {
        std::string line = Row(office.Now(), r);
        line.erase(line.find_last_not_of(' ') + 1);
        shown += (shown.empty() || message.find(' ') == std::string::npos ? "" : " ") + line;
      }
      EXPECT_EQ(shown, message);
    }
  }
}

}  // namespace
}  // namespace tq::tqdata::testing
