// The run with the real rewrites: the fixed table, the forms report after the
// forms menu, both signature passes, and the end of the run at a database that
// cannot be opened.
#include "frontend/standard_rewrites.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/forms_check.h"
#include "platform/memory_console.h"
#include "temp_office.h"
#include "tests/support/dbf_builder.h"

namespace tq {
namespace {

using testing::Bytes;
using testing::TableBytes;
using testing::TempOffice;

const std::string kDocument =
    Bytes({0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x0A, 0, 1, 0, 0, 0, 0}) + "A form.\n";

class StandardRewritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultPaths(configuration);
    SaveConfigurationFile(office.files(), configuration);
    TempOffice::Write("Report.FMT", kDocument);
    TempOffice::Write(
        "FORMS.DBF", TableBytes(db::kForms, {{" 1.000", "Will", "A simple will", "WILL.WP", "P"}}));
    TempOffice::Write(office.DriveC() / "FORMS" / "WILL.WP", kDocument);
    TempOffice::Write("SIGS.DBF",
                      TableBytes(db::kSignatures, {{"Pleading", "P", "Dated: ?"},
                                                   {"Letter", "L", "Very truly yours,"}}));
  }

  int Run(std::string_view tail) {
    Session session(console, false, office.files());
    FormsChecker formsCheck(session, configuration, paths);
    const auto rewrites = StandardRewrites();
    RunEnvironment environment{
        .session = session,
        .configuration = configuration,
        .paths = paths,
        .options = ReadOptionFlags(tail),
        .rewrites = rewrites,
        .runChild = [](Console&) { return uint16_t{0}; },
        .writeLauncherMacros = {},
        .formsCheck = &formsCheck,
        .errors = nullptr,
        .drives = &office.files().drives(),
        .driveMapError = {},
    };
    return RunFrontEnd(environment);
  }

  std::filesystem::path Product(std::string_view name) const {
    return office.Host(std::string("C:\\TQUILL\\") + std::string(name));
  }

  TempOffice office;
  MemoryConsole console;
  ConfigurationRecord configuration;
  WorkingPaths paths;
};

TEST_F(StandardRewritesTest, TheTableIsInTheFixedOrder) {
  const auto rewrites = StandardRewrites();
  const char* names[5] = {"ATTORNEY.DBF", "COURTS.DBF", "CAPTIONS.DBF", "FORMS.DBF", "SIGS.DBF"};
  bool OptionFlags::*options[5] = {&OptionFlags::attorney, &OptionFlags::courts,
                                   &OptionFlags::captions, &OptionFlags::forms,
                                   &OptionFlags::signatures};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rewrites[i].fileName, names[i]);
    EXPECT_EQ(rewrites[i].forcingOption, options[i]);
  }
}

TEST_F(StandardRewritesTest, FormsWriteMenuReportAndHook) {
  EXPECT_EQ(Run("FORMS "), 0);
  EXPECT_TRUE(std::filesystem::exists(Product("-FRM1.wpm")));
  EXPECT_TRUE(std::filesystem::exists(Product("GetForm.WPM")));
  const std::string report = TempOffice::Read(office.Host("TqForms.RPT"));
  EXPECT_EQ(report.substr(0, kDocument.size()), kDocument);
  EXPECT_NE(report.find("WILL.WP"), std::string::npos);
  EXPECT_NE(report.find("Will; A simple will\n\n"), std::string::npos);
  const std::string form = TempOffice::Read(office.DriveC() / "FORMS" / "WILL.WP");
  EXPECT_EQ(form.size(), kDocument.size() + kSignatureHookSize);
  EXPECT_EQ(form.substr(form.size() - 5), "PSig~");
}

TEST_F(StandardRewritesTest, SignaturesRunBothPasses) {
  EXPECT_EQ(Run("SIGNATURES "), 0);
  EXPECT_TRUE(std::filesystem::exists(Product("GetPSig.WPM")));
  EXPECT_TRUE(std::filesystem::exists(Product("GetLSig.WPM")));
  EXPECT_TRUE(office.Exists("PSig1.PF"));
  EXPECT_TRUE(office.Exists("LSig1.PF"));
}

TEST_F(StandardRewritesTest, AMissingDatabaseStopsEveryLaterRewrite) {
  // No COURTS.DBF: the courts rewrite ends the run before the forms.
  EXPECT_EQ(Run("COURTS FORMS SIGNATURES "), 0);
  EXPECT_FALSE(office.Exists("TqForms.RPT"));
  EXPECT_FALSE(std::filesystem::exists(Product("GetForm.WPM")));
  EXPECT_FALSE(std::filesystem::exists(Product("GetPSig.WPM")));
}

}  // namespace
}  // namespace tq
