// The bytes of our tables, and how damaged tables are read.
#include <gtest/gtest.h>

#include <cstring>

#include "database/table_structure.h"
#include "table_fixtures.h"
#include "tests/support/table_envs.h"

namespace tq::table {
namespace {

using testing::Form;
using testing::WriteTable;

// The expected numbers are spelled out here instead of being computed from the layout, so a change
// to a layout that would alter the files on disk fails the test.
struct LayoutCase {
  const db::TableLayout* layout;
  // 32 bytes of fixed header, 32 for each field and one terminator byte: the 13 fields of
  // kAttorney give 32 + 13 * 32 + 1 = 449.
  size_t headerLength;
  // One byte for the deletion flag plus the widths of the fields: kAttorney has 1 + 13 * 65 = 846.
  size_t recordLength;
  // The first and last field as the file must describe them.
  const char* firstName;
  char firstType;
  int firstWidth;
  int firstDecimals;
  const char* lastName;
  int lastWidth;
};

const LayoutCase kLayouts[] = {
    {&db::kAttorney, 449, 846, "ALINE1", 'C', 65, 0, "ALINE13", 65},
    {&db::kCourts, 225, 356, "CMENU_DESC", 'C', 30, 0, "C_LINE5", 65},
    {&db::kCaptions, 801, 721, "BMENU_DESC", 'C', 30, 0, "BLINE23", 30},
    {&db::kForms, 193, 115, "FORM_NUM", 'N', 6, 3, "NEED_SIG", 1},
    {&db::kSignatures, 545, 587, "SMENU_DESC", 'C', 25, 0, "SLINE14", 40},
};

class EmptyDatabaseTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EmptyDatabaseTest, HeaderIsByteExact) {
  const LayoutCase& c = GetParam();
  MemoryEnv env;
  // The header carries the date of the environment, so it is pinned here to make bytes 1 to 3
  // predictable.
  env.SetToday({2026, 12, 22});
  ASSERT_TRUE(Table::Create(env, c.layout->fileName, StructureOf(*c.layout)));
  const std::string bytes = *env.FileBytes(c.layout->fileName);
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());

  ASSERT_EQ(bytes.size(), c.headerLength + 1);  // the header, then 1Ah at once
  EXPECT_EQ(b[0], 0x03);
  EXPECT_EQ(b[1], 126);  // 2026 as years since 1900
  EXPECT_EQ(b[2], 12);
  EXPECT_EQ(b[3], 22);
  // The count is four bytes, low byte first, and a new table has no records.
  EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, 0);
  EXPECT_EQ(size_t(b[8] | b[9] << 8), c.headerLength);
  EXPECT_EQ(size_t(b[10] | b[11] << 8), c.recordLength);
  // This range takes in byte 14, the flag of an append under way, so a new table must also start
  // with that flag clear.
  for (int i = 12; i < 32; ++i) EXPECT_EQ(b[i], 0) << "reserved byte " << i;
  // The inverse of the header length: 33 bytes are not descriptors, so 193 gives (193 - 33) / 32 =
  // 5 fields.
  const size_t fields = (c.headerLength - 33) / 32;
  EXPECT_EQ(fields, c.layout->fields.size());
  for (size_t f = 0; f < fields; ++f) {
    const uint8_t* d = b + 32 + 32 * f;
    // Of the bytes after the name, 11 (type), 16 (width) and 17 (decimals) are left out of these
    // two loops, since they hold values; the rest must be zero.
    for (int i : {12, 13, 14, 15}) EXPECT_EQ(d[i], 0) << "field " << f;
    for (int i = 18; i < 32; ++i) EXPECT_EQ(d[i], 0) << "field " << f;
    // The search stops at 11, the size of the name field, so that a name without a zero cannot run
    // on into the type byte.
    const size_t nameLength = strnlen(reinterpret_cast<const char*>(d), 11);
    for (size_t i = nameLength; i < 11; ++i) EXPECT_EQ(d[i], 0) << "name padding";
  }
  const uint8_t* first = b + 32;
  EXPECT_STREQ(reinterpret_cast<const char*>(first), c.firstName);
  EXPECT_EQ(first[11], c.firstType);
  EXPECT_EQ(first[16], c.firstWidth);
  EXPECT_EQ(first[17], c.firstDecimals);
  const uint8_t* last = b + 32 + 32 * (fields - 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(last), c.lastName);
  EXPECT_EQ(last[16], c.lastWidth);
  EXPECT_EQ(b[c.headerLength - 1], 0x0D);  // the terminator is the header's last byte
  EXPECT_EQ(b[c.headerLength], 0x1A);
}

INSTANTIATE_TEST_SUITE_P(FiveDatabases, EmptyDatabaseTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) {
                           // A test name may hold only letters, digits and underscores, so the
                           // extension is dropped with its dot: COURTS.DBF becomes COURTS.
                           const std::string_view name = info.param.layout->fileName;
                           return std::string(name.substr(0, name.find('.')));
                         });

TEST(NumberFormat, FormNumbersAreRightAlignedWithThreeDecimals) {
  EXPECT_EQ(FormatNumber(0.5, 6, 3), " 0.500");
  EXPECT_EQ(FormatNumber(1.5, 6, 3), " 1.500");
  EXPECT_EQ(FormatNumber(99.999, 6, 3), "99.999");
  EXPECT_EQ(FormatNumber(0.001, 6, 3), " 0.001");
  EXPECT_EQ(FormatNumber(100, 6, 3), std::nullopt);  // "100.000" is 7 wide
  // Rounding to three decimals leaves zero, and the minus sign must go with it: "-0.000" would not
  // be the text expected of a zero.
  EXPECT_EQ(FormatNumber(-0.0001, 6, 3), " 0.000");
  EXPECT_EQ(ParseNumber(" 0.500"), 0.5);
  // A blank field reads as zero, whereas text that is only partly a number, as in the next two
  // lines, is refused as a whole.
  EXPECT_EQ(ParseNumber("      "), 0.0);
  EXPECT_EQ(ParseNumber("1.2.3"), std::nullopt);
  EXPECT_EQ(ParseNumber("12a"), std::nullopt);
}

TEST(TableRecords, AppendedFormNumberIsStoredAsSpaceZeroPointFiveHundred) {
  MemoryEnv env;
  Result<Table> table = Table::Create(env, "FORMS.DBF", StructureOf(db::kForms));
  ASSERT_TRUE(table);
  std::string record = BlankRecord(table->structure());
  SetFieldText(record, table->structure().fields[0], *FormatNumber(0.5, 6, 3));
  ASSERT_TRUE(table->Append({record}));
  const std::string bytes = *env.FileBytes("FORMS.DBF");
  ASSERT_EQ(bytes.size(), 193u + 115u + 1u);
  // Seven bytes from the end of the header: the first space is the flag of a live record, the
  // second is the padding of " 0.500" to its width of 6.
  EXPECT_EQ(bytes.substr(193, 7), "  0.500");  // deletion flag, then the field
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 0x1A);
}

// A forms table of two records, damaged by `damage`.
std::string DamagedForms(const std::function<void(std::string&)>& damage) {
  // The undamaged file has 193 + 2 * 115 + 1 = 424 bytes: the records start at 193 and 308, and
  // the end mark is at 423. The damage is done to a copy of the bytes, which the caller must put
  // into an environment of its own.
  MemoryEnv env;
  WriteTable(env, db::kForms, {Form(" 1.000", "One"), Form(" 2.000", "Two")});
  std::string bytes = *env.FileBytes("FORMS.DBF");
  damage(bytes);
  return bytes;
}

// Stores the low byte first, as the header does: 60000 is EA60h and goes in as 60h, EAh. Both `at`
// and `at + 1` must lie within the string.
void SetU16(std::string& b, size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

struct BadCase {
  const char* what;
  // Changes the bytes in place and may also change their number.
  std::function<void(std::string&)> damage;
  const char* message;  // part of the error
};

class BadTableTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadTableTest, RefusedWithAMessageNamingFileAndFaultAndLeftUntouched) {
  MemoryEnv env;
  const std::string bytes = DamagedForms(GetParam().damage);
  env.SetFile("FORMS.DBF", bytes);
  Result<Database> db = Database::Open(env, "FORMS.DBF", testing::IndexOf(db::kForms), true, {});
  ASSERT_FALSE(db) << GetParam().what;
  // A search backwards from position 0 can match only at the start, so this asks whether the
  // message begins with the file name.
  EXPECT_EQ(db.error().rfind("FORMS.DBF ", 0), 0u) << db.error();
  EXPECT_NE(db.error().find(GetParam().message), std::string::npos) << db.error();
  EXPECT_EQ(*env.FileBytes("FORMS.DBF"), bytes);
  EXPECT_FALSE(env.Exists("FORMS.NDX"));  // nothing built on a table that is not sound
}

// The offsets follow from the header of five fields. 161 is 33 + 4 * 32, one descriptor too few;
// 32 + 32 + 16 is the width byte of the second field; 192 is the last header byte, the terminator.
// Setting byte 6 to 10h turns the count of 2 into 100002h, or 1048578 records.
INSTANTIATE_TEST_SUITE_P(
    Damage, BadTableTest,
    ::testing::Values(
        BadCase{"zero bytes", [](std::string& b) { b.clear(); }, "is empty"},
        BadCase{"not a table",
                [](std::string& b) {
                  b = "Dear Sir, enclosed please find the pleading you asked for.";
                },
                "not a dBASE III table"},
        BadCase{"header shorter than its fields", [](std::string& b) { SetU16(b, 8, 161); },
                "disagrees with its 5 field descriptors"},
        BadCase{"record length", [](std::string& b) { SetU16(b, 10, 116); },
                "record length 116 disagrees with the fields"},
        BadCase{"width 0", [](std::string& b) { b[32 + 32 + 16] = 0; }, "has width 0"},
        BadCase{"width 255", [](std::string& b) { b[32 + 32 + 16] = '\xFF'; }, "has width 255"},
        BadCase{"count far beyond the size", [](std::string& b) { b[6] = 0x10; },
                "is beyond the end of the file"},
        BadCase{"no terminator", [](std::string& b) { b[192] = 'X'; }, "0Dh terminator"},
        BadCase{"unknown type", [](std::string& b) { b[32 + 11] = 'X'; }, "unknown type"},
        BadCase{"header beyond the file", [](std::string& b) { SetU16(b, 8, 60000); },
                "beyond the end of the file"}),
    [](const auto& info) {
      // The descriptions hold spaces, which a test name may not, so "width 0" becomes width_0. Two
      // descriptions that differ only in such characters would collide.
      std::string name = info.param.what;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(DamagedButReadable, ZeroAfterTerminatorIsReadAtTheHeaderLength) {
  // dBASE III PLUS writes a 00h after the 0Dh; the records start after it.
  MemoryEnv env;
  const std::string bytes = DamagedForms([](std::string& b) {
    // The extra byte and the new length belong together: with the length still 193, the zero would
    // be taken as the flag of the first record and shift all that follows by one.
    b.insert(193, 1, '\0');
    SetU16(b, 8, 194);
  });
  env.SetFile("FORMS.DBF", bytes);
  Result<Table> table = Table::Open(env, "FORMS.DBF", false);
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ(table->header().afterTerminator, std::string(1, '\0'));
  EXPECT_TRUE(table->remarks().Clean()) << "the header's length says where the records start";
  std::string record;
  // Record numbers start at 1, so this is the last record, which now begins at 194 + 115 = 309.
  ASSERT_TRUE(table->ReadRecord(2, record));
  EXPECT_EQ(record, Form(" 2.000", "Two"));
}

TEST(DamagedButReadable, MissingEndMarkReadsAndIsRestoredByTheNextWrite) {
  MemoryEnv env;
  env.SetFile("FORMS.DBF", DamagedForms([](std::string& b) { b.pop_back(); }));
  Result<Table> table = Table::Open(env, "FORMS.DBF", true);
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->remarks().missingEndMark);
  EXPECT_EQ(table->RecordCount(), 2u);
  // Rewriting the first record touches nothing near the end of the file, yet the end mark must
  // come back and the count must stay at 2.
  ASSERT_TRUE(table->WriteRecord(1, Form(" 1.000", "Uno")));
  const std::string bytes = *env.FileBytes("FORMS.DBF");
  EXPECT_EQ(bytes.size(), 193u + 2 * 115 + 1);
  EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 0x1A);
}

// What lies after the counted records. Less than a record, or whatever an
// append of ours (the header flagged) left when it was stopped, is cut off by
// the next write; whole records without the flag are records a damaged count
// leaves out: nothing is written until Recount counts them in.
struct TailCase {
  const char* name;
  std::string tail;  // after the two counted records, in place of the 1Ah
  bool flagged;      // byte 14: an append of ours under way
  // Whole records found beyond the count, as the remarks must report them. Anything above zero
  // makes the table damaged and sends the test down its Recount branch.
  uint32_t uncounted;
  std::vector<std::string> afterWrite;  // the records after Append(Five), or, when
                                        // damaged, after Recount
};

class RecordsAfterTheCount : public ::testing::TestWithParam<TailCase> {};

TEST_P(RecordsAfterTheCount, AreCutOnlyWhenNoWholeRecordIsLost) {
  const TailCase& c = GetParam();
  MemoryEnv env;
  // Only the tail and the flag change; the count in the header stays at 2 in each case.
  env.SetFile("FORMS.DBF", DamagedForms([&](std::string& b) {
                b.pop_back();
                b += c.tail;
                b[kAppendFlagOffset] = c.flagged ? 1 : 0;
              }));
  const std::string before = *env.FileBytes("FORMS.DBF");
  Result<Table> table = Table::Open(env, "FORMS.DBF", true);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->RecordCount(), 2u) << "read under its count either way";
  EXPECT_EQ(table->remarks().uncountedRecords, c.uncounted);
  EXPECT_EQ(table->Damaged(), c.uncounted != 0);
  if (table->Damaged()) {
    // Each way of writing is tried in turn, since one that got through would cut or overwrite
    // records that the count leaves out.
    EXPECT_FALSE(table->Append({Form(" 5.000", "Five")}));
    EXPECT_FALSE(table->WriteRecord(1, Form(" 1.000", "Uno")));
    EXPECT_FALSE(table->Mend());
    EXPECT_EQ(env.FileBytes("FORMS.DBF"), before) << "not a byte written";
    EXPECT_NE(table->DamageMessage().find("counts 2 records, but " +
                                          std::to_string(2 + c.uncounted) + " are there"),
              std::string::npos);
    ASSERT_TRUE(table->Recount());
  } else {
    ASSERT_TRUE(table->Append({Form(" 5.000", "Five")}));
  }
  // Opened afresh, so that the remarks and records come from the bytes on disk and not from what
  // the first table object remembers.
  Result<Table> again = Table::Open(env, "FORMS.DBF", false);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->remarks().Clean());
  EXPECT_EQ(testing::AllRecords(*again), c.afterWrite);
}

const std::string kOne = Form(" 1.000", "One"), kTwo = Form(" 2.000", "Two"),
                  kThree = Form(" 3.000", "Three"), kFour = Form(" 4.000", "Four"),
                  kFive = Form(" 5.000", "Five");

// The flag decides between like tails. A third record and 50 bytes of a fourth make 165 bytes,
// that is one whole record of 115 and a torn rest. Flagged, all of it is cut and Five follows Two;
// unflagged, one record is uncounted, Recount takes it in and only the torn 50 bytes go.
INSTANTIATE_TEST_SUITE_P(
    DamagedButReadable, RecordsAfterTheCount,
    ::testing::Values(
        TailCase{"TornRecord", kThree.substr(0, 50), false, 0, {kOne, kTwo, kFive}},
        TailCase{
            "TornRecordAndEndMark", kThree.substr(0, 50) + "\x1A", false, 0, {kOne, kTwo, kFive}},
        TailCase{"OurAppendStopped", kThree + kFour.substr(0, 50), true, 0, {kOne, kTwo, kFive}},
        TailCase{"OurAppendStoppedBeforeTheCount",
                 kThree + kFour + "\x1A",
                 true,
                 0,
                 {kOne, kTwo, kFive}},
        TailCase{"CountTooSmall", kThree + kFour + "\x1A", false, 2, {kOne, kTwo, kThree, kFour}},
        // The last byte of the file is the last byte of the record left out.
        TailCase{"CountTooSmallByARecordThatEndsTheFile", kThree, false, 1, {kOne, kTwo, kThree}},
        TailCase{"CountTooSmallAndATornRecord",
                 kThree + kFour.substr(0, 50),
                 false,
                 1,
                 {kOne, kTwo, kThree}},
        // Zeros a program padded the file with hold no record.
        TailCase{"ZerosAfterTheCount", std::string(2 * 115, '\0'), false, 0, {kOne, kTwo, kFive}},
        TailCase{"CountTooSmallThenZeros",
                 kThree + std::string(115, '\0'),
                 false,
                 1,
                 {kOne, kTwo, kThree}}),
    [](const auto& info) { return std::string(info.param.name); });

// The flag of an append whose count went in but whose flag stayed is cleared
// by the next change, and nothing is cut.
TEST(DamagedButReadable, AFlagLeftOnACountedAppendIsCleared) {
  MemoryEnv env;
  env.SetFile("FORMS.DBF", DamagedForms([](std::string& b) { b[kAppendFlagOffset] = 1; }));
  Result<Table> table = Table::Open(env, "FORMS.DBF", true);
  ASSERT_TRUE(table);
  // A leftover flag is worth a remark but is no damage: the count agrees with the records, so
  // writing stays allowed and Mend can clear it.
  EXPECT_FALSE(table->remarks().Clean());
  EXPECT_FALSE(table->Damaged());
  ASSERT_TRUE(table->Mend());
  const std::string bytes = *env.FileBytes("FORMS.DBF");
  EXPECT_EQ(bytes[kAppendFlagOffset], 0);
  // The full length shows that Mend did not take the flag as leave to cut the two counted records.
  EXPECT_EQ(bytes.size(), 193u + 2 * 115 + 1);
}

TEST(TemporaryNames, BaseNameWithDollarCutToEight) {
  for (const db::TableLayout* layout : db::kAllTables)
    EXPECT_EQ(TemporaryName(layout->fileName), layout->tempFileName);
  // CAPTIONS already fills the eight characters, so its last letter gives way to the dollar sign.
  // A shorter name such as COURTS keeps all its letters and becomes COURTS$.
  EXPECT_EQ(TemporaryName("CAPTIONS.NDX"), "CAPTION$.NDX");
}

}  // namespace
}  // namespace tq::table
