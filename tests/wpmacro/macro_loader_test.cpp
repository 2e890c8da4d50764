// The loader of the macros that {NEST} and {CHAIN} name: where it looks for a
// name, and what it says when it finds nothing it can run.
#include "wpmacro/macro_loader.h"

#include <gtest/gtest.h>

#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"
#include "wpmacro/macro_file.h"
#include "wpoutput/macro_words.h"

namespace tq::wpm {
namespace {

TEST(MacroLoader, LooksHereThenInTheMacroDirectoryAndSaysWhyItFoundNothing) {
  MemoryFileSystem files("C:\\TQUILL");
  files.SetFile("C:\\TQUILL\\HERE.WPM", MacroFileBytes({'h', 0}));
  files.SetFile("C:\\WP51\\HERE.WPM", MacroFileBytes({'w', 0}));
  files.SetFile("C:\\WP51\\THERE.WPM", MacroFileBytes({'t', 0}));
  files.SetFile("C:\\TQUILL\\X.MAC", MacroFileBytes({'x', 0}));
  files.SetFile("C:\\TQUILL\\JUNK.WPM", "hello");
  files.SetFile("C:\\WP51\\OPEN.WPM", MacroFileBytes({macro::cmd::kIf, '1', '~', 'a', 0}));
  struct Case {
    const char* name;
    uint16_t first;  // the macro's first word, or 0 for none found
    StatusKind kind;
    const char* message;
  };
  const Case cases[] = {
      {"here", 'h', StatusKind::kOk, ""},
      {"THERE", 't', StatusKind::kOk, ""},
      {"X.MAC", 'x', StatusKind::kOk, ""},
      {"C:\\WP51\\HERE", 'w', StatusKind::kOk, ""},
      {"JUNK", 0, StatusKind::kCorrupt, "JUNK.WPM: not a WordPerfect file (no FF 'WPC' signature)"},
      {"OPEN", 0, StatusKind::kCorrupt, "C:\\WP51\\OPEN.WPM: {IF} at word 0 is never closed"},
      {"GONE", 0, StatusKind::kNotFound,
       "cannot find the macro GONE.WPM (looked for GONE.WPM; C:\\WP51\\GONE.WPM)"},
      // A name with a directory is looked for there only.
      {"C:\\TQUILL\\THERE", 0, StatusKind::kNotFound,
       "cannot find the macro C:\\TQUILL\\THERE.WPM (looked for C:\\TQUILL\\THERE.WPM)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosMacroLoader loader(files, "C:\\WP51\\");
    const Result<std::shared_ptr<const Program>> loaded = loader.Load(c.name);
    EXPECT_EQ(loaded.status().kind(), c.kind) << c.name;
    EXPECT_EQ(loaded.error(), c.message) << c.name;
    if (c.first != 0 && loaded) {
      EXPECT_EQ((*loaded)->words.at(0), c.first) << c.name;
    }
  }
}

// One that is there but cannot be read is named as such, not as missing,
// and not looked for further.
TEST(MacroLoader, AMacroThatCannotBeReadIsNotTakenForMissing) {
  MemoryFileSystem disk("C:\\TQUILL");
  disk.SetFile("C:\\TQUILL\\HERE.WPM", MacroFileBytes({'h', 0}));
  disk.SetFile("C:\\WP51\\HERE.WPM", MacroFileBytes({'w', 0}));
  FaultFileSystem files(disk, 0, false);
  files.FailReadsFrom(1);
  DosMacroLoader loader(files, "C:\\WP51\\");
  const Result<std::shared_ptr<const Program>> loaded = loader.Load("HERE");
  EXPECT_EQ(loaded.status().kind(), StatusKind::kIO);
  EXPECT_EQ(loaded.error(), "HERE.WPM cannot be read: input/output error");
}

}  // namespace
}  // namespace tq::wpm
