// A table with its index: opening, moves, seek, changes, appends, the pack
// and the lock against a second writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>

#include "database/table_structure.h"
#include "office/product_directory.h"
#include "table_fixtures.h"
#include "tests/support/table_envs.h"

namespace tq::table {
namespace {

using testing::AllRecords;
using testing::Court;
using testing::Form;
using testing::IndexOf;
using testing::KeysInOrder;
using testing::WriteTable;

// Exercises a table with its index through Database, then looks past that interface at the file
// bytes, the index entries and what the next open reports. Each CourtsTest has one memory
// environment, so a database opened again sees the files an earlier one left, while messages_
// gathers the notices of successive opens until a test clears it. The random moves and the Locate
// cases are compared with a plain model or a record-by-record walk. The HostFiles tests go to a
// real folder, where the spelling of names and the lock file count.
class CourtsTest : public ::testing::Test {
 protected:
  Result<Database> Open(bool writable = true) {
    return Database::Open(env_, "COURTS.DBF", IndexOf(db::kCourts), writable,
                          [&](const std::string& m) { messages_.push_back(m); });
  }
  MemoryEnv env_;
  std::vector<std::string> messages_;
};

TEST_F(CourtsTest, MissingIndexIsCreatedOnOpenWithItsMessage) {
  WriteTable(env_, db::kCourts, {Court("Superior"), Court("Appeals")});
  Result<Database> db = Open();
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(messages_, std::vector<std::string>{"Creating index \"COURTS.NDX\"..."});
  EXPECT_TRUE(env_.Exists("COURTS.NDX"));
  // Appeals is record 2, so this order can only come from the index.
  EXPECT_EQ(KeysInOrder(*db), (std::vector<std::string>{"Appeals", "Superior"}));
}

TEST_F(CourtsTest, StaleIndexIsRebuiltSoNoWrongRecordIsShown) {
  WriteTable(env_, db::kCourts, {Court("Superior"), Court("Appeals")});
  // The Database returned here is gone at the end of the statement; what remains is an index file
  // that agrees with the two records.
  ASSERT_TRUE(Open());
  messages_.clear();
  // Another program appends and edits without the index.
  {
    // Table works on the .DBF alone: the index still lists Superior for record 1 and knows nothing
    // of record 3.
    Result<Table> table = Table::Open(env_, "COURTS.DBF", true);
    ASSERT_TRUE(table->Append({Court("Municipal")}));
    ASSERT_TRUE(table->WriteRecord(1, Court("Bankruptcy")));
  }
  Result<Database> db = Open();
  ASSERT_TRUE(db);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_NE(messages_[0].find("disagrees with its table"), std::string::npos) << messages_[0];
  EXPECT_EQ(KeysInOrder(*db), (std::vector<std::string>{"Appeals", "Bankruptcy", "Municipal"}));
}

TEST_F(CourtsTest, IndexEntryBeyondTheRecordCountIsFoundAndRebuilt) {
  // A crash after the index learnt of a record whose count never reached the header.
  WriteTable(env_, db::kCourts, {Court("Superior"), Court("Appeals"), Court("Tax")});
  ASSERT_TRUE(Open());
  // Only the table is written again, now with two records; the index keeps its entry for record 3.
  WriteTable(env_, db::kCourts, {Court("Superior"), Court("Appeals")});
  Result<Database> db = Open();
  ASSERT_TRUE(db);
  // Message 0 is the creation notice of the first open, so the finding of the second open is
  // message 1.
  EXPECT_NE(messages_[1].find("beyond the table's 2 records"), std::string::npos) << messages_[1];
  EXPECT_EQ(KeysInOrder(*db).size(), 2u);
}

TEST_F(CourtsTest, ReadOnlyOpenOfAStaleIndexKeepsTheRightOrderAndWritesNothing) {
  WriteTable(env_, db::kCourts, {Court("Superior"), Court("Appeals")});
  ASSERT_TRUE(Open());
  const std::string index = *env_.FileBytes("COURTS.NDX");
  WriteTable(env_, db::kCourts, {Court("Superior"), Court("Appeals"), Court("Circuit")});
  // A read-only open may not repair the index file, yet Circuit, which the stored index lacks,
  // must still appear in its place. The bytes compared below show that the file was left alone.
  Result<Database> db = Open(false);
  ASSERT_TRUE(db);
  EXPECT_EQ(KeysInOrder(*db), (std::vector<std::string>{"Appeals", "Circuit", "Superior"}));
  EXPECT_EQ(*env_.FileBytes("COURTS.NDX"), index);
}

TEST_F(CourtsTest, MovesStopAtBothEndsAndKeepTheRecord) {
  // Key order is A, B, C, which is records 3, 1, 2; the numbers expected below follow from that.
  WriteTable(env_, db::kCourts, {Court("B"), Court("C"), Court("A")});
  Result<Database> db = Open();
  ASSERT_TRUE(db->Top());
  EXPECT_EQ(db->RecNo(), 3u);
  EXPECT_FALSE(db->Previous());
  EXPECT_EQ(db->RecNo(), 3u);
  ASSERT_TRUE(db->Bottom());
  EXPECT_EQ(db->RecNo(), 2u);
  EXPECT_FALSE(db->Next());
  EXPECT_EQ(db->RecNo(), 2u);
  // A jump by number also sets the place in key order: record 1 is B, so the next move reaches C,
  // record 2, and two moves back reach A, record 3.
  ASSERT_TRUE(db->Goto(1));
  ASSERT_TRUE(db->Next());
  EXPECT_EQ(db->RecNo(), 2u);
  ASSERT_TRUE(db->Previous());
  ASSERT_TRUE(db->Previous());
  EXPECT_EQ(db->RecNo(), 3u);
  // Record numbers run from 1 to the count, so 4 is the first one too high and 0 is none; both
  // refusals leave the position alone.
  EXPECT_FALSE(db->Goto(4));
  EXPECT_FALSE(db->Goto(0));
  EXPECT_EQ(db->RecNo(), 3u);
}

// Moves, seeks, jumps and changes in random turns against a sorted set of
// (key, record) pairs: each move lands where the set says, even after a
// change to the index or a jump that left the kept place behind.
TEST_F(CourtsTest, MovesFollowTheKeyOrderThroughChangesAndJumps) {
  // The fixed seed gives the same sequence in each run, so the operation number in a failure
  // message leads back to the same state.
  std::mt19937 random(3);
  // 150 records share at most 60 descriptions, so equal keys are certain and the order among them
  // is tested too.
  auto description = [&] { return "Court " + std::to_string(random() % 60); };
  std::vector<std::string> courts;
  for (int i = 0; i < 150; ++i) courts.push_back(Court(description()));
  WriteTable(env_, db::kCourts, courts);
  Result<Database> db = Open();
  ASSERT_TRUE(db) << db.error();
  using Entry = std::pair<std::string, uint32_t>;
  // Pairs sort by key and then by record number, which is the order expected of the index where
  // keys are equal.
  std::set<Entry> model;
  for (uint32_t r = 1; r <= courts.size(); ++r) model.insert({db->KeyOf(courts[r - 1]), r});
  // Empty until a move first succeeds; RecNo is expected to be 0 for as long.
  std::optional<Entry> at;
  for (int op = 0; op < 3000; ++op) {
    const unsigned what = random() % 20;
    std::string move;
    if (what < 6) {
      move = "Next";
      // Without a position Next goes to the first entry. Otherwise upper_bound gives the entry
      // behind the current pair, which may have the same key and a higher record number.
      auto next = at ? model.upper_bound(*at) : model.begin();
      EXPECT_EQ(db->Next(), next != model.end());
      if (next != model.end()) at = *next;
    } else if (what < 11) {
      move = "Previous";
      auto here = at ? model.find(*at) : model.end();
      // Without a position, or on the first entry, Previous must fail and change nothing.
      const bool exists = at && here != model.begin();
      EXPECT_EQ(db->Previous(), exists);
      if (exists) at = *std::prev(here);
    } else if (what < 12) {
      move = "Top";
      EXPECT_TRUE(db->Top());
      at = *model.begin();
    } else if (what < 13) {
      move = "Bottom";
      EXPECT_TRUE(db->Bottom());
      at = *model.rbegin();
    } else if (what < 15) {
      move = "Goto";
      const uint32_t r = 1 + random() % db->RecordCount();
      ASSERT_TRUE(db->Goto(r));
      at = Entry{db->KeyOf(db->Record()), r};
    } else if (what < 16) {
      move = "Seek";
      const std::string text = "Court " + std::to_string(random() % 70);
      // Record numbers begin at 1, so {text, 0} sorts before each entry with that key and
      // lower_bound gives the first of several equals. The rfind test then demands that the key
      // begin with the text. Texts from "Court 60" to "Court 69" match no description, which gives
      // sure misses.
      auto found = model.lower_bound({text, 0});
      const bool exists = found != model.end() && found->first.rfind(text, 0) == 0;
      EXPECT_EQ(db->Seek(text), exists);
      if (exists) at = *found;
    } else if (what < 18 && at) {
      // Replace and SetDeleted need a current record. While there is none, their draws fall
      // through to Append.
      move = "Replace";
      const std::string record = Court(description());
      ASSERT_TRUE(db->Replace(record));
      // The old pair must leave the model before the new one enters; the record number stays and
      // only the key changes.
      model.erase(*at);
      at = Entry{db->KeyOf(record), at->second};
      model.insert(*at);
    } else if (what < 19 && at) {
      move = "SetDeleted";
      ASSERT_TRUE(db->SetDeleted(random() % 2 == 0));  // the key stays
    } else {
      move = "Append";
      const std::string record = Court(description());
      ASSERT_TRUE(db->Append({record}));
      // The appended record becomes the current one, and its number is the new record count.
      at = Entry{db->KeyOf(record), db->RecordCount()};
      model.insert(*at);
    }
    // Runs after failed moves as well, where it proves that the position was kept.
    ASSERT_EQ(db->RecNo(), at ? at->second : 0u) << move << " at operation " << op;
    if (at) {
      // The number alone would not show a record buffer left over from an earlier position, so the
      // key of the record held is compared too.
      ASSERT_EQ(db->KeyOf(db->Record()), at->first) << move << " at operation " << op;
    }
  }
  // The moves could agree by luck with a damaged index, so at the end all of it is compared with
  // the table.
  EXPECT_EQ(IndexDisagreement(*db->index(), db->table(), *db->key()), std::nullopt);
}

TEST_F(CourtsTest, MovesGoOnInKeyOrderAfterTheDatabaseItselfIsMoved) {
  WriteTable(env_, db::kCourts, {Court("Delta"), Court("Alpha"), Court("Charlie"), Court("Bravo")});
  Result<Database> opened = Open();
  ASSERT_TRUE(opened) << opened.error();
  // Held by pointer so that the source of the second move can be destroyed before the target is
  // used; a place that still referred to it would then fail.
  auto first = std::make_unique<Database>(std::move(*opened));
  ASSERT_TRUE(first->Top());
  // Now on Bravo, the second of four in key order; the moved-to object must go on from there to
  // Charlie and come back.
  ASSERT_TRUE(first->Next());
  // The place is kept by the moved-to Database, not by the one left behind.
  Database second = std::move(*first);
  first.reset();
  ASSERT_TRUE(second.Next());
  EXPECT_EQ(FieldText(second.Record(), second.structure().fields[0]), "Charlie");
  ASSERT_TRUE(second.Previous());
  EXPECT_EQ(FieldText(second.Record(), second.structure().fields[0]), "Bravo");
}

// Locate over enough records that the search goes on in blocks, against the
// records one move at a time would find, with and without an index.
struct LocateCase {
  const char* what;
  // By physical position and by position in the order of the moves.
  std::function<bool(int, int)> marked;
};

class LocateTest : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateTest, FindsWhatMovingRecordByRecordFindsInTheSameOrder) {
  constexpr int kRecords = 600;
  // The second round opens the same records without an index, where the order of the moves is the
  // physical one and both arguments of marked are equal.
  for (const bool indexed : {true, false}) {
    MemoryEnv env;
    std::vector<std::string> courts;
    // 7919 is no multiple of 97, so the records run through 97 names in scattered order and each
    // name falls on six or seven of the 600.
    for (int i = 0; i < kRecords; ++i)
      courts.push_back(Court("Court " + std::to_string((i * 7919) % 97)));
    WriteTable(env, db::kCourts, courts);
    Result<Database> db =
        Database::Open(env, "COURTS.DBF", indexed ? IndexOf(db::kCourts) : std::nullopt, true, {});
    ASSERT_TRUE(db) << db.error();
    int inOrder = 0;
    // Marking during the walk does not disturb it, since the deletion mark is not part of the key.
    // The predicate counts both positions from 0, hence RecNo less 1.
    for (bool more = db->Top(); more; more = db->Next())
      ASSERT_TRUE(db->SetDeleted(GetParam().marked(static_cast<int>(db->RecNo()) - 1, inOrder++)));
    auto accepts = [](std::string_view r) { return r[0] == kDeleted; };
    std::vector<uint32_t> expected;
    for (bool more = db->Top(); more; more = db->Next())
      if (accepts(db->Record())) expected.push_back(db->RecNo());
    // A place in the middle shows that the first Locate starts from the top and not from here, and
    // gives the case without matches a known position to keep.
    ASSERT_TRUE(db->Goto(5));
    std::vector<uint32_t> found;
    for (bool more = db->Locate(accepts, true); more; more = db->Locate(accepts, false)) {
      found.push_back(db->RecNo());
      EXPECT_TRUE(accepts(db->Record()));
    }
    EXPECT_EQ(found, expected) << (indexed ? "in index order" : "in physical order");
    // A search that finds nothing more leaves the position where it was.
    EXPECT_EQ(db->RecNo(), expected.empty() ? 5u : expected.back());
  }
}

// Both positions count from 0, so 599 is the last of the 600 records and k == 64 the sixty-fifth
// in order.
INSTANTIATE_TEST_SUITE_P(
    Marks, LocateTest,
    ::testing::Values(
        LocateCase{"none", [](int, int) { return false; }},
        LocateCase{"all", [](int, int) { return true; }},
        LocateCase{"every seventh", [](int i, int) { return i % 7 == 3; }},
        LocateCase{"every ninety_seventh", [](int i, int) { return i % 97 == 50; }},
        LocateCase{"the last record only", [](int i, int) { return i == 599; }},
        LocateCase{"the first record only", [](int i, int) { return i == 0; }},
        // Where the search leaves its moves for blocks (after 64 of them).
        LocateCase{"the sixty_fifth in order only", [](int, int k) { return k == 64; }},
        LocateCase{"around the sixty_fifth in order", [](int, int k) { return k >= 62 && k < 68; }},
        LocateCase{"the last in order only", [](int, int k) { return k == 599; }}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so the blanks are replaced.
      std::string name = info.param.what;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

TEST_F(CourtsTest, SeekFindsTheFirstKeyThatBeginsWithTheText) {
  WriteTable(env_, db::kCourts,
             {Court("Superior Court"), Court("Appeals"), Court("Supreme Court"), Court("Tax")});
  Result<Database> db = Open();
  // Both Superior Court and Supreme Court begin with this text; the lower key wins, which is
  // record 1.
  ASSERT_TRUE(db->Seek("Sup"));
  EXPECT_EQ(db->RecNo(), 1u);
  ASSERT_TRUE(db->Seek("Supreme Court"));
  EXPECT_EQ(db->RecNo(), 3u);
  // Blanks that pad the text to the width of the field do not prevent a match.
  EXPECT_TRUE(db->Seek(testing::Pad("Tax", 30)));
  EXPECT_EQ(db->RecNo(), 4u);
  // This sorts just before Superior Court, where a search by order alone would stop; the key does
  // not begin with the text, so it is a miss.
  EXPECT_FALSE(db->Seek("Superb"));
  EXPECT_FALSE(db->Seek("tax"));  // keys keep their case
  EXPECT_FALSE(db->Seek("Zoning"));
  EXPECT_EQ(db->RecNo(), 4u);  // a miss keeps the position
}

TEST(FormsSeek, RetrievingFormTwoAmongOneAndTwoPointFiveIsNoFind) {
  MemoryEnv env;
  WriteTable(env, db::kForms, {Form(" 2.500", "B"), Form(" 1.000", "A")});
  Result<Database> db = Database::Open(env, "FORMS.DBF", IndexOf(db::kForms), true, {});
  ASSERT_TRUE(db);
  // Numeric keys match by value and not by leading digits: 2 lies between 1.000 and 2.500 and must
  // not settle for either.
  EXPECT_FALSE(db->Seek("2"));
  ASSERT_TRUE(db->Seek("2.5"));
  EXPECT_EQ(db->RecNo(), 1u);
  ASSERT_TRUE(db->Seek("1"));
  EXPECT_EQ(db->RecNo(), 2u);
  EXPECT_FALSE(db->Seek("two"));
}

TEST_F(CourtsTest, ChangedKeyMovesTheRecordInTheIndex) {
  WriteTable(env_, db::kCourts, {Court("B"), Court("C"), Court("A")});
  {
    Result<Database> db = Open();
    ASSERT_TRUE(db->Goto(3));
    // Record 3 keeps its number but goes from the front of the key order, as A, to the end, as D.
    ASSERT_TRUE(db->Replace(Court("D")));
    EXPECT_EQ(KeysInOrder(*db), (std::vector<std::string>{"B", "C", "D"}));
    ASSERT_TRUE(db->Goto(2));
    ASSERT_TRUE(db->SetDeleted(true));
  }
  Result<Database> again = Open();
  ASSERT_TRUE(again);
  EXPECT_EQ(messages_.size(), 1u);  // only the first open created the index
  ASSERT_TRUE(again->Goto(2));
  EXPECT_TRUE(again->Deleted());
  // C is marked as deleted and still listed: a mark leaves the index entry in place until a pack.
  EXPECT_EQ(KeysInOrder(*again), (std::vector<std::string>{"B", "C", "D"}));
}

TEST_F(CourtsTest, PackOfThreeWithOneMarkedLeavesTwoInKeyOrderAndARebuiltIndex) {
  WriteTable(env_, db::kCourts, {Court("Superior"), Court("Municipal", true), Court("Appeals")});
  {
    Result<Database> db = Open();
    // Drops the notice of the index created by the open, so that only the pack's own messages are
    // compared.
    messages_.clear();
    const Status packed = db->Pack([&](const std::string& m) { messages_.push_back(m); });
    ASSERT_TRUE(packed) << packed.Message();
    EXPECT_EQ(messages_, (std::vector<std::string>{"Copying \"COURTS$.NEW\"...",
                                                   "Recreating index \"COURTS.NDX\"..."}));
    EXPECT_EQ(db->RecordCount(), 2u);
    // The pack writes the survivors in key order: Appeals, record 3 before, is now record 1, and
    // the index entries below run 1, 2.
    EXPECT_EQ(AllRecords(db->table()),
              (std::vector<std::string>{Court("Appeals"), Court("Superior")}));
    EXPECT_FALSE(env_.Exists("COURTS$.NEW"));
    const std::vector<IndexEntry> entries = db->index()->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].recno, 1u);
    EXPECT_EQ(entries[1].recno, 2u);
  }
  // And as found by the next program that opens them.
  messages_.clear();
  Result<Database> again = Open();
  ASSERT_TRUE(again);
  // No message means that the index was neither missing nor found to disagree with the packed
  // table.
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(KeysInOrder(*again), (std::vector<std::string>{"Appeals", "Superior"}));
}

TEST_F(CourtsTest, PackOfTheOnlyRecordMarkedLeavesAnEmptyTable) {
  WriteTable(env_, db::kCourts, {Court("Superior", true)});
  Result<Database> db = Open();
  const Status packed = db->Pack({});
  ASSERT_TRUE(packed) << packed.Message();
  EXPECT_EQ(db->RecordCount(), 0u);
  // Nothing may be left of the old record: the file must equal a newly made empty table, byte for
  // byte, with the environment's date.
  EXPECT_EQ(*env_.FileBytes("COURTS.DBF"), EmptyTableBytes(StructureOf(db::kCourts), env_.Today()));
  EXPECT_FALSE(db->Top());
  EXPECT_TRUE(db->index()->Entries().empty());
}

TEST_F(CourtsTest, PackThatCannotWriteItsCopyLeavesTableAndIndexAsTheyWere) {
  WriteTable(env_, db::kCourts, {Court("B", true), Court("A")});
  ASSERT_TRUE(Open());
  const std::string table = *env_.FileBytes("COURTS.DBF");
  const std::string index = *env_.FileBytes("COURTS.NDX");
  Result<Database> db = Open();
  env_.SetFile("COURTS$.NEW", "");
  // A read-only file under the name the pack gives its copy makes the writing fail before the
  // table or the index has been touched.
  env_.SetReadOnly("COURTS$.NEW", true);
  // Message() gives the text of a failure, so a pack that wrongly succeeded would fail the search
  // for the file name below.
  const std::string error = db->Pack({}).Message();  // empty for a success
  EXPECT_NE(error.find("COURTS$.NEW"), std::string::npos) << error;
  EXPECT_EQ(*env_.FileBytes("COURTS.DBF"), table);
  EXPECT_EQ(*env_.FileBytes("COURTS.NDX"), index);
}

TEST_F(CourtsTest, AddingThroughTheTemporaryFileSkipsMarkedRecords) {
  WriteTable(env_, db::kCourts, {Court("Superior")});
  Result<Database> db = Open();
  Result<Table> temp = PrepareTemporary(env_, "COURTS$.DBF", db->structure());
  // The index of the target takes no part here; the temporary is a plain table of the same
  // structure.
  ASSERT_TRUE(temp);
  // A blank key and a duplicate are marked by the add procedure; only the third goes in.
  ASSERT_TRUE(temp->Append({Court("", true), Court("Superior", true), Court("Appeals")}));
  // The result counts the records that went in, not those read: one of three.
  Result<uint32_t> added = db->AppendFrom("COURTS$.DBF");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(*added, 1u);
  EXPECT_EQ(KeysInOrder(*db), (std::vector<std::string>{"Appeals", "Superior"}));
  EXPECT_EQ(IndexDisagreement(*db->index(), db->table(), *db->key()), std::nullopt);
}

TEST_F(CourtsTest, OpeningForChangesCutsOffWhatACutShortAppendLeft) {
  WriteTable(env_, db::kCourts, {Court("B"), Court("A")});
  std::string bytes = *env_.FileBytes("COURTS.DBF");
  const std::string sound = bytes;
  // Takes off the end mark 1Ah, so that the torn record starts right behind the second record; the
  // header still counts two.
  bytes.pop_back();
  bytes += Court("C").substr(0, 100);  // a torn record where the 1Ah was
  env_.SetFile("COURTS.DBF", bytes);
  ASSERT_TRUE(Open(false));
  EXPECT_EQ(*env_.FileBytes("COURTS.DBF"), bytes);  // reading changes nothing
  Result<Database> db = Open();
  ASSERT_TRUE(db);
  // Opening for changes cuts the file back to the counted records and puts the end mark back,
  // which gives the sound bytes again.
  EXPECT_EQ(*env_.FileBytes("COURTS.DBF"), sound);
}

// A header that ends 0Dh 00h, as dBASE III PLUS, Clipper and Harbour write
// it, is sound: opening for changes leaves it, and every change keeps it, in
// place, by an append, and in the copies of the pack and the whole append.
TEST_F(CourtsTest, EveryChangeKeepsAZeroAfterTheTerminator) {
  // Each case starts from the same two records and lists what the table must hold afterwards, in
  // physical order and with the marks.
  struct Case {
    const char* name;
    std::function<bool(Database&)> change;
    std::vector<std::string> records;
  };
  // Carries the pack's message out of its callback, which can only return a bool; declared before
  // the cases because one captures it by reference.
  std::string error;
  const std::vector<Case> cases = {
      {"open alone", [](Database&) { return true; }, {Court("B", true), Court("A")}},
      {"replace",
       [](Database& db) { return db.Goto(2) && db.Replace(Court("C")); },
       {Court("B", true), Court("C")}},
      {"append",
       [](Database& db) { return db.Append({Court("D")}); },
       {Court("B", true), Court("A"), Court("D")}},
      {"pack",
       [&](Database& db) {
         const Status packed = db.Pack({});
         error = packed.Message();
         return packed.ok();
       },
       {Court("A")}},
      {"whole append",
       [](Database& db) { return bool(db.AppendWhole({Court("E")}, {})); },
       {Court("B", true), Court("A"), Court("E")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTable(env_, db::kCourts, {Court("B", true), Court("A")});
    std::string bytes = *env_.FileBytes("COURTS.DBF");
    // The header is 32 bytes, six field descriptors of 32 each and the terminator 0Dh at offset
    // 224, 225 in all. The zero goes in behind the terminator and moves the records on by one
    // byte.
    bytes.insert(225, 1, '\0');
    // Offset 8 holds the header length, low byte first. The new length of 226 still fits in the
    // low byte, so the high one stays 0.
    bytes[8] = static_cast<char>(226);
    env_.SetFile("COURTS.DBF", bytes);
    static_cast<void>(env_.Remove("COURTS.NDX"));  // there or not, the open makes it anew
    messages_.clear();
    {
      Result<Database> db = Open();
      ASSERT_TRUE(db) << db.error();
      EXPECT_EQ(messages_, std::vector<std::string>{"Creating index \"COURTS.NDX\"..."});
      ASSERT_TRUE(c.change(*db)) << error;
      EXPECT_EQ(IndexDisagreement(*db->index(), db->table(), *db->key()), std::nullopt);
    }
    const std::string after = *env_.FileBytes("COURTS.DBF");
    // E2h 00h is 226: the change must keep the longer header and not write one of the usual 225
    // bytes.
    EXPECT_EQ(after.substr(8, 2), std::string("\xE2\x00", 2));
    EXPECT_EQ(after.substr(224, 2), std::string("\x0D\x00", 2));
    Result<Table> table = Table::Open(env_, "COURTS.DBF", false);
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->remarks().Clean());
    EXPECT_EQ(AllRecords(*table), c.records);
  }
}

TEST_F(CourtsTest, ASecondWriterIsRefusedWhileReadersAreNot) {
  WriteTable(env_, db::kCourts, {Court("Superior")});
  // Wrapped in an optional so that the first writer can be ended at a chosen point, by reset, and
  // its lock with it.
  std::optional<Result<Database>> first(Open());
  ASSERT_TRUE(*first);
  Result<Database> second = Open();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(),
            "COURTS.DBF is open for changes in another program; try again when it has finished");
  // Opened while the first writer still holds the table: only a second writer is refused.
  EXPECT_TRUE(Open(false));
  first.reset();
  EXPECT_TRUE(Open());
}

TEST(HostFiles, NamesAreMatchedWithoutRegardToCaseAndTheLockIsHeldAcrossAPack) {
  // The process number keeps runs at the same time apart; the removal that follows clears what an
  // aborted run with the same number may have left.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tq_table_host_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  office::ProductEnv env(folder);
  {
    MemoryEnv memory;
    WriteTable(memory, db::kCourts, {Court("B", true), Court("A")});
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // before the table is opened. The name is in small letters, while the opens below use
    // capitals.
    std::ofstream(folder / "courts.dbf", std::ios::binary) << *memory.FileBytes("COURTS.DBF");
  }
  Result<Database> db = Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), true, {});
  ASSERT_TRUE(db) << db.error();
  const Status packed = db->Pack({});
  ASSERT_TRUE(packed) << packed.Message();
  // The pack has replaced the table's file, yet db must still hold the lock, and a name in another
  // spelling must meet that same lock.
  EXPECT_FALSE(Database::Open(env, "Courts.DBF", IndexOf(db::kCourts), true, {}));
  // The table kept its spelling; no second file that differs only in case.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order. Sorted by bytes, the dot comes first, then capitals,
  // then small letters.
  std::sort(names.begin(), names.end());
  // The removed record went to the archive folder, made in capitals.
  EXPECT_EQ(names,
            (std::vector<std::string>{".COURTS.DBF.lck", "COURTS.NDX", "TQARCHIV", "courts.dbf"}));
  EXPECT_TRUE(std::filesystem::exists(folder / "TQARCHIV" / "COURTS.CSV"));
  std::filesystem::remove_all(folder);
}

TEST(HostFiles, PackOfATableOfManyRunsKeepsEveryLiveRecordInKeyOrder) {
  // Records enough for several write runs and read-back blocks, picked from
  // the mapped table in an order far from the physical one.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tq_table_runs_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  office::ProductEnv env(folder);
  std::vector<std::string> records;
  std::vector<std::string> live;
  for (int i = 0; i < 7000; ++i) {
    // 7919 and 7000 have no common factor, so each description occurs once. Adding 10000 gives all
    // numbers five digits, so that their order as text is their order as numbers.
    const std::string description = "Court " + std::to_string((i * 7919) % 7000 + 10000);
    // Marks 700 of the 7000 records, spread evenly, which leaves 6300 to survive.
    const bool marked = i % 10 == 3;
    records.push_back(Court(description, marked));
    if (!marked) live.push_back(Court(description));
  }
  // Live records are compared as whole strings; they differ only in the description, so this sort
  // gives the key order the pack must produce.
  std::sort(live.begin(), live.end());
  {
    MemoryEnv memory;
    WriteTable(memory, db::kCourts, records);
    std::ofstream(folder / "COURTS.DBF", std::ios::binary) << *memory.FileBytes("COURTS.DBF");
  }
  {
    Result<Database> db = Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), true, {});
    ASSERT_TRUE(db) << db.error();
    const Status packed = db->Pack({});
    ASSERT_TRUE(packed) << packed.Message();
    EXPECT_EQ(db->RecordCount(), live.size());
  }
  // The packing database is closed by now, so the checks that follow read what is in the files and
  // not what it held in memory.
  Result<Database> db = Database::Open(env, "COURTS.DBF", IndexOf(db::kCourts), false, {});
  ASSERT_TRUE(db) << db.error();
  EXPECT_TRUE(db->table().remarks().Clean());
  // Compared inside EXPECT_TRUE because a failed EXPECT_EQ would print the records themselves.
  EXPECT_TRUE(AllRecords(db->table()) == live);
  EXPECT_EQ(IndexDisagreement(*db->index(), db->table(), *db->key()), std::nullopt);
  EXPECT_FALSE(env.Exists("COURTS$.DBF"));
  EXPECT_FALSE(env.Exists("COURTS$.NDX"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tq::table
