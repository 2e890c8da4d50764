// The NDX tree against a std::set doing the same operations, the order of
// the four key expressions, and damaged index files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "database/table_structure.h"
#include "office/product_directory.h"
#include "table_fixtures.h"
#include "tests/support/table_envs.h"
#include "tests/support/temp_folder.h"

namespace tq::table {
namespace {

using testing::Court;
using testing::Form;
using testing::Signature;
using testing::WriteTable;

// One shape of tree for both model tests. The cursor test scales operations: it loads half that
// many entries first and then takes four times that many turns.
struct TreeSetting {
  const char* name;
  int keyWidth;  // a wide key makes few keys per page and a deep tree
  bool numeric;
  int distinctKeys;  // few distinct keys make long runs of equal keys
  int operations;
};

class IndexModelTest : public ::testing::TestWithParam<TreeSetting> {};

// The index against the set, its pages read from the file through a cache of
// `cachePages` pages, as large as the tree or far smaller.
void MatchSortedSet(const TreeSetting& s, size_t cachePages) {
  Result<Structure> structure =
      MakeStructure({Field{"K", s.numeric ? 'N' : 'C', static_cast<uint8_t>(s.keyWidth), 0, 0}});
  ASSERT_TRUE(structure);
  Result<KeyExpression> key = ParseKeyExpression("k", *structure);
  ASSERT_TRUE(key);
  MemoryEnv env;
  Result<Index> built = Index::Build(env, "T.NDX", *key, {});
  ASSERT_TRUE(built);
  Index index = std::move(*built);
  index.LimitCache(cachePages);

  auto less = [&](const IndexEntry& a, const IndexEntry& b) {
    const int c = CompareKeys(s.numeric, a.key, b.key);
    return c != 0 ? c < 0 : a.recno < b.recno;
  };
  std::set<IndexEntry, decltype(less)> model(less);
  std::mt19937 random(42);
  auto makeKey = [&](int v) {
    if (s.numeric) return NumericKey(v - s.distinctKeys / 2);
    std::string k = std::string("K").append(std::to_string(v * 7919 % s.distinctKeys));
    k.resize(s.keyWidth, ' ');
    return k;
  };
  uint32_t nextRecno = 1;
  for (int op = 0; op < s.operations; ++op) {
    if (model.empty() || random() % 4 != 0) {
      // Record numbers are not always rising: a changed key comes back with its old one.
      const uint32_t recno = random() % 3 == 0 ? 1 + random() % nextRecno : nextRecno++;
      IndexEntry e{makeKey(static_cast<int>(random() % s.distinctKeys)), recno};
      if (model.count(e)) continue;
      const uint64_t before = index.pagesWritten();
      ASSERT_TRUE(index.Insert(e));
      // One leaf, a page per level that splits, a new root and the header.
      EXPECT_LE(index.pagesWritten() - before, 2 * index.Depth() + 2);
      model.insert(e);
    } else {
      auto it = model.begin();
      std::advance(it, random() % model.size());
      ASSERT_TRUE(index.Remove(*it));
      model.erase(it);
    }
    if (op % 97 == 0 || op == s.operations - 1) {
      const std::vector<IndexEntry> expected(model.begin(), model.end());
      ASSERT_EQ(index.Entries(), expected) << "after operation " << op;
      // Walking one by one, both ways, gives the same order.
      std::vector<IndexEntry> forward;
      for (auto e = index.First(); e; e = index.After(*e)) forward.push_back(*e);
      EXPECT_EQ(forward, expected);
      std::vector<IndexEntry> backward;
      for (auto e = index.Last(); e; e = index.Before(*e)) backward.push_back(*e);
      std::reverse(backward.begin(), backward.end());
      EXPECT_EQ(backward, expected);
      // The file on disk is what another reader sees.
      Result<Index> reopened = Index::Open(env, "T.NDX", false, {}, cachePages);
      ASSERT_TRUE(reopened) << reopened.error();
      EXPECT_EQ(reopened->Entries(), expected);
    }
  }
  EXPECT_GE(index.Depth(), s.keyWidth >= 50 ? 3u : 1u);
}

TEST_P(IndexModelTest, MatchesASortedSetThroughInsertsRemovesAndReopening) {
  MatchSortedSet(GetParam(), PageCache::kDefaultPages);
}

// Two pages: nearly every step reads its pages back from the file, and a
// change's pages must stay until they are written.
TEST_P(IndexModelTest, MatchesASortedSetWithFewPagesHeld) {
  MatchSortedSet(GetParam(), 2);
}

// A cursor moved, and the index changed under it, in random turns, against
// an iterator into a std::set doing the same: every step lands where the
// set's does, ends are refused with the place kept, and a change leaves the
// cursor invalid until it is placed again.
TEST_P(IndexModelTest, CursorMovesLikeASetIteratorThroughInterleavedChanges) {
  const TreeSetting& s = GetParam();
  Result<Structure> structure =
      MakeStructure({Field{"K", s.numeric ? 'N' : 'C', static_cast<uint8_t>(s.keyWidth), 0, 0}});
  ASSERT_TRUE(structure);
  Result<KeyExpression> key = ParseKeyExpression("k", *structure);
  ASSERT_TRUE(key);
  // The same order as in the test above; the set's lower_bound has to mean what the cursor's Seek
  // means.
  auto less = [&](const IndexEntry& a, const IndexEntry& b) {
    const int c = CompareKeys(s.numeric, a.key, b.key);
    return c != 0 ? c < 0 : a.recno < b.recno;
  };
  std::set<IndexEntry, decltype(less)> model(less);
  std::mt19937 random(7);
  auto makeKey = [&](int v) {
    if (s.numeric) return NumericKey(v - s.distinctKeys / 2);
    std::string k = std::string("K").append(std::to_string(v * 7919 % s.distinctKeys));
    k.resize(s.keyWidth, ' ');
    return k;
  };
  uint32_t nextRecno = 1;
  // The entries are kept in the order they were drawn, not in key order, so BuildInMemory has to
  // sort them itself. Each takes a fresh record number, which rules out duplicates.
  std::vector<IndexEntry> start;
  for (int i = 0; i < s.operations / 2; ++i) {
    IndexEntry e{makeKey(static_cast<int>(random() % s.distinctKeys)), nextRecno++};
    model.insert(e);
    start.push_back(e);
  }
  Index index = Index::BuildInMemory(*key, start);
  Index::Cursor cursor = index.MakeCursor();
  auto at = model.end();  // where the cursor stands; end() when it stands nowhere
  // An ASSERT that fails in here returns from the lambda only; the test goes on to its next turn.
  // The validity check comes first because neither *at nor entry() may be read when the cursor
  // stands nowhere.
  auto expectSame = [&](const char* move, int op) {
    ASSERT_EQ(cursor.valid(), at != model.end()) << move << " at operation " << op;
    if (at == model.end()) return;
    ASSERT_EQ(cursor.entry(), *at) << move << " at operation " << op;
  };
  // Of 16 equal draws, 5 step forward, 4 step back, 1 goes to each end, 2 seek, 2 insert and 1
  // removes. So runs of steps are long enough to cross pages between changes.
  for (int op = 0; op < s.operations * 4; ++op) {
    const unsigned what = random() % 16;
    if (what < 5) {
      // From nowhere, Next must fail and leave the cursor nowhere. From the last entry it must
      // also fail, but the cursor stays on that entry: `at` is not advanced, and expectSame then
      // demands a valid cursor there.
      const bool moved = cursor.Next();
      if (at == model.end()) {
        EXPECT_FALSE(moved);
      } else {
        EXPECT_EQ(moved, std::next(at) != model.end());
        if (moved) ++at;
      }
      expectSame("Next", op);
    } else if (what < 9) {
      const bool moved = cursor.Previous();
      if (at == model.end()) {
        EXPECT_FALSE(moved);
      } else {
        // At the first entry Previous is refused and the place kept, the mirror of Next at the
        // last one.
        EXPECT_EQ(moved, at != model.begin());
        if (moved) --at;
      }
      expectSame("Previous", op);
    } else if (what < 10) {
      EXPECT_EQ(cursor.First(), !model.empty());
      // On an empty set begin() equals end(), so this needs no special case. Last does, because
      // std::prev of end() is undefined there.
      at = model.begin();
      expectSame("First", op);
    } else if (what < 11) {
      EXPECT_EQ(cursor.Last(), !model.empty());
      at = model.empty() ? model.end() : std::prev(model.end());
      expectSame("Last", op);
    } else if (what < 13) {
      // Sought keys are sometimes held, sometimes between or beyond them all.
      const IndexEntry sought{makeKey(static_cast<int>(random() % (s.distinctKeys + 2)) - 1),
                              static_cast<uint32_t>(random() % (nextRecno + 1))};
      // Drawn values run from -1 to distinctKeys. With 3 numeric keys, -1 to 1 may be held while
      // -2 to 2 are sought, so both sides are overshot. Record number 0 lies before every entry of
      // its key and nextRecno after them all. Seek must land on the first entry not below the
      // pair, or report false and stand nowhere.
      EXPECT_EQ(cursor.Seek(sought.key, sought.recno), model.lower_bound(sought) != model.end());
      at = model.lower_bound(sought);
      expectSame("Seek", op);
    } else {
      // A change: afterwards the cursor is placed again where it stood.
      const std::optional<IndexEntry> stood =
          at == model.end() ? std::nullopt : std::optional<IndexEntry>(*at);
      // An empty set inserts here whatever was drawn, since a removal would divide by zero.
      // Inserting into a std::set leaves its iterators valid, so `at` still marks the old place.
      if (what < 15 || model.empty()) {
        const IndexEntry e{makeKey(static_cast<int>(random() % s.distinctKeys)), nextRecno++};
        ASSERT_TRUE(index.Insert(e));
        model.insert(e);
      } else {
        auto gone = model.begin();
        std::advance(gone, random() % model.size());
        ASSERT_TRUE(index.Remove(*gone));
        // Erasing invalidates only iterators to the erased entry, so `at` is reset when it is that
        // one, and before the erase. `stood` is a copy, so it can be compared and sought later
        // without touching the set.
        if (stood && *stood == *gone) at = model.end();
        model.erase(gone);
      }
      // This holds even when the changed entry is far from the cursor, and also when the change
      // was an insert.
      EXPECT_FALSE(cursor.valid()) << "a change at operation " << op;
      if (at != model.end()) {
        // The entry is still held, so seeking its exact key and record number must return to it
        // and not to a neighbour with an equal key. If it was the one removed, the cursor stays
        // invalid until a later First, Last or Seek.
        ASSERT_TRUE(cursor.Seek(stood->key, stood->recno));
        expectSame("Seek after a change", op);
      }
    }
  }
  // Whatever the changes, a walk from each end gives the set's order.
  std::vector<IndexEntry> forward, backward;
  // First and Last return false on an empty index, so the loops also hold when nothing is left.
  for (bool on = cursor.First(); on; on = cursor.Next()) forward.push_back(cursor.entry());
  for (bool on = cursor.Last(); on; on = cursor.Previous()) backward.push_back(cursor.entry());
  std::reverse(backward.begin(), backward.end());
  const std::vector<IndexEntry> expected(model.begin(), model.end());
  EXPECT_EQ(forward, expected);
  EXPECT_EQ(backward, expected);
}

// By page arithmetic, 100-byte keys go 4 to a page, 30-byte keys 12 and numeric keys 31, so the
// settings range from deep, narrow trees to shallow, wide ones. The name becomes part of the
// test's name, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Settings, IndexModelTest,
                         ::testing::Values(TreeSetting{"FourKeysPerPage", 100, false, 5000, 3000},
                                           TreeSetting{"LongRunsOfEqualKeys", 100, false, 7, 1500},
                                           TreeSetting{"CourtSizedKeys", 30, false, 100000, 4000},
                                           TreeSetting{"NumericKeys", 6, true, 100000, 4000},
                                           TreeSetting{"NumericEqualKeys", 6, true, 3, 800}),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the file byte by byte: one 512-byte header page and one 512-byte leaf, with the leaf as
// the root.
TEST(IndexBuild, EmptyIndexIsAHeaderAndOneEmptyLeaf) {
  MemoryEnv env;
  const Structure structure = StructureOf(db::kCourts);
  Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", structure);
  ASSERT_TRUE(Index::Build(env, "COURTS.NDX", *key, {}));
  const std::string b = *env.FileBytes("COURTS.NDX");
  ASSERT_EQ(b.size(), 1024u);
  // Numbers are stored low byte first. The casts to uint8_t keep a byte of 0x80 or more from being
  // extended with its sign.
  auto u16 = [&](size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; };
  EXPECT_EQ(u16(0), 1);    // root
  EXPECT_EQ(u16(4), 2);    // pages
  EXPECT_EQ(u16(12), 30);  // key length
  EXPECT_EQ(u16(14), 12);  // (512 - 8) / 40
  EXPECT_EQ(u16(16), 0);   // character
  EXPECT_EQ(u16(18), 40);  // 30 + 8, rounded to 4
  // The expression is stored as it was written and ends in a zero byte. The length is passed
  // explicitly because a string made from the literal alone would stop before that zero.
  EXPECT_EQ(b.substr(24, 11), std::string("cmenu_desc\0", 11));
  // An empty leaf is a key count of 0 with nothing but zeros after it.
  EXPECT_EQ(b.substr(512), std::string(512, '\0'));
  EXPECT_FALSE(env.Exists("COURTS$.NDX"));
}

// The records are written with the larger number first, so the leaf can only be right if the keys
// were put in numeric order.
TEST(IndexBuild, NumericKeysAreLittleEndianDoubles) {
  MemoryEnv env;
  WriteTable(env, db::kForms, {Form(" 2.500", "B"), Form(" 0.500", "A")});
  Result<Database> db = Database::Open(env, "FORMS.DBF", testing::IndexOf(db::kForms), true, {});
  ASSERT_TRUE(db);
  const std::string b = *env.FileBytes("FORMS.NDX");
  EXPECT_EQ(uint8_t(b[16]), 1);   // numeric
  EXPECT_EQ(uint8_t(b[12]), 8);   // key length
  EXPECT_EQ(uint8_t(b[18]), 16);  // item length
  // Keys to a page: (512 - 8) / 16 = 31.5, rounded down.
  EXPECT_EQ(uint8_t(b[14]), 31);
  // Leaf: two keys; the first item is record 2 with 0.5 = 3FE0000000000000.
  const size_t leaf = 512 * (uint8_t(b[0]));
  EXPECT_EQ(uint8_t(b[leaf]), 2);
  // Items begin 4 bytes into the page, after the key count. Each has 4 bytes for a child page, 4
  // for the record number and then the key, so the first item's number is at leaf + 8 and its key
  // at leaf + 12.
  EXPECT_EQ(uint8_t(b[leaf + 8]), 2);
  EXPECT_EQ(b.substr(leaf + 12, 8), std::string("\0\0\0\0\0\0\xE0\x3F", 8));
}

struct OrderCase {
  // The records are in table order. `field` picks what is read back from each record in index
  // order, and it need not be what the key starts with: signatures are listed by name although
  // their type sorts first.
  const db::TableLayout* layout;
  std::vector<std::string> records;
  std::vector<std::string> expected;  // first field in index order
  size_t field;
};

class KeyOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(KeyOrderTest, IndexOrderFollowsTheKeyExpression) {
  const OrderCase& c = GetParam();
  MemoryEnv env;
  WriteTable(env, *c.layout, c.records);
  Result<Database> db =
      Database::Open(env, c.layout->fileName, testing::IndexOf(*c.layout), true, {});
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(testing::KeysInOrder(*db, c.field), c.expected);
}

INSTANTIATE_TEST_SUITE_P(FourKeys, KeyOrderTest,
                         ::testing::Values(
                             // Capitals sort before small letters, byte by byte.
                             OrderCase{&db::kCourts,
                                       {Court("adams county"), Court("Zeta County"),
                                        Court("Alameda"), Court("ALAMEDA")},
                                       {"ALAMEDA", "Alameda", "Zeta County", "adams county"},
                                       0},
                             OrderCase{&db::kCaptions,
                                       {testing::MakeRecord(db::kCaptions, {"Probate"}),
                                        testing::MakeRecord(db::kCaptions, {"Divorce"}),
                                        testing::MakeRecord(db::kCaptions, {"Civil"})},
                                       {"Civil", "Divorce", "Probate"},
                                       0},
                             OrderCase{&db::kForms,
                                       {Form("10.250", "c"), Form(" 9.500", "b"),
                                        Form(" 0.500", "a"), Form("99.999", "d")},
                                       {" 0.500", " 9.500", "10.250", "99.999"},
                                       0},
                             // All letter signatures before the pleading ones, each by name.
                             OrderCase{&db::kSignatures,
                                       {Signature('P', "Adams, Ann"), Signature('L', "Young, Yves"),
                                        Signature('P', "Baker, Bob"), Signature('L', "Brown, Bea")},
                                       {"Brown, Bea", "Young, Yves", "Adams, Ann", "Baker, Bob"},
                                       0}),
                         [](const auto& info) {
                           // The part before the dot is used, since GoogleTest does not accept a
                           // dot in a test name.
                           const std::string_view name = info.param.layout->fileName;
                           return std::string(name.substr(0, name.find('.')));
                         });

TEST(KeyExpressions, NamesInAnyCaseAndJoinedFieldsMakeOneKey) {
  const Structure sigs = StructureOf(db::kSignatures);
  Result<KeyExpression> key = ParseKeyExpression("SIG_TYPE+Smenu_desc", sigs);
  ASSERT_TRUE(key);
  // One byte of type and 25 of name. Each field keeps its full width in the key, so a short name
  // is padded and the parts of different keys line up.
  EXPECT_EQ(key->keyLength, 26u);
  EXPECT_EQ(key->MakeKey(Signature('L', "Brown"), sigs),
            std::string("L").append(testing::Pad("Brown", 25)));
  EXPECT_TRUE(SameKeyExpression("sig_type + smenu_desc", "SIG_TYPE+SMENU_DESC"));
  // Refused are a name the structure does not have, an expression with no field at all, and a
  // numeric field joined to a character one.
  EXPECT_FALSE(ParseKeyExpression("sig_type + nothing", sigs));
  EXPECT_FALSE(ParseKeyExpression("", sigs));
  EXPECT_FALSE(ParseKeyExpression("form_num + fmenu_desc", StructureOf(db::kForms)));
}

TEST(KeyExpressions, KeyBytesCompareAsKeysDo) {
  // Keys that differ in one byte anywhere (high bytes too) or not at all, of
  // every length around the word size.
  std::mt19937 random(5);
  // Each length gets 200 trials. Bytes from 0xE0 up would sort before the letters if they were
  // compared as signed, which is the mistake the high ones bring out.
  for (size_t n = 1; n <= 40; ++n) {
    for (int trial = 0; trial < 200; ++trial) {
      std::string a(n, '\0');
      for (char& c : a)
        c = static_cast<char>(random() % 4 == 0 ? 0xE0 + random() % 8 : 'A' + random() % 3);
      std::string b = a;
      // Every fourth trial leaves the strings equal. The others replace one byte at a random
      // position, sometimes by the value it already had.
      if (trial % 4 != 0) b[random() % n] = static_cast<char>(random() % 256);
      SCOPED_TRACE(std::to_string(n) + " bytes");
      // The results themselves must match, not just their signs, and both directions are tried so
      // that each pair is seen from either side.
      EXPECT_EQ(CompareKeyBytes(a.data(), b.data(), n), CompareKeys(false, a, b));
      EXPECT_EQ(CompareKeyBytes(b.data(), a.data(), n), CompareKeys(false, b, a));
    }
  }
}

// KeyOf may return a view straight into the record when the key's bytes already lie there in one
// piece; otherwise it builds the key in scratch. The view therefore lasts only as long as the
// record and scratch do.
TEST(KeyExpressions, AKeyTakenInPlaceIsTheKeyMadeAnew) {
  // The cases below hold pointers to these structures, so they have to live as long as the loop.
  const Structure sigs = StructureOf(db::kSignatures);
  const Structure courts = StructureOf(db::kCourts);
  const Structure forms = StructureOf(db::kForms);
  struct Case {
    const Structure* structure;
    const char* expression;
    std::string record;
    bool inPlace;
  } cases[] = {
      {&courts, "cmenu_desc", Court("Superior"), true},
      {&sigs, "smenu_desc + sig_type", Signature('P', "Jane"), true},  // side by side
      {&sigs, "sig_type + smenu_desc", Signature('P', "Jane"), false},
      {&forms, "form_num", Form("1.5", "Complaint"), false},  // numeric
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    Result<KeyExpression> key = ParseKeyExpression(c.expression, *c.structure);
    ASSERT_TRUE(key);
    std::string scratch;
    const std::string_view view = key->KeyOf(c.record, *c.structure, scratch);
    EXPECT_EQ(view, key->MakeKey(c.record, *c.structure));
    // A view that starts where scratch does was built there. The two signature cases use the same
    // fields: name then type is how they lie in the record, while type then name has to be
    // assembled. A numeric key is a double, not the field's text, so it cannot be taken in place.
    EXPECT_EQ(view.data() != scratch.data(), c.inPlace);
  }
}

// The check at open as it was first written: both lists of keys in memory,
// sorted and compared. The streaming check must reach the same verdicts.
std::optional<std::string> SortingDisagreement(const Index& index, const Table& table,
                                               const KeyExpression& key) {
  auto less = [&](const IndexEntry& a, const IndexEntry& b) {
    const int c = CompareKeys(key.numeric, a.key, b.key);
    return c != 0 ? c < 0 : a.recno < b.recno;
  };
  std::vector<IndexEntry> expected = TableKeys(table, key);
  std::sort(expected.begin(), expected.end(), less);
  const std::vector<IndexEntry> held = index.Entries();
  // Range comes before count and count before keys, so an index with several faults is reported by
  // the first of these. An entry for record 41 in a table of 40 is named even though the counts
  // agree.
  for (const IndexEntry& e : held)
    if (e.recno < 1 || e.recno > table.RecordCount())
      return "it has an entry for record " + std::to_string(e.recno) + ", beyond the table's " +
             std::to_string(table.RecordCount()) + " records";
  if (held.size() != expected.size())
    return "it holds " + std::to_string(held.size()) + " keys for " +
           std::to_string(expected.size()) + " records";
  // The lists now have equal length, so one subscript serves both. This finds the first difference
  // in key order, whereas the streaming check names the lowest wrong record. With the numbers of
  // records 3 and 31 swapped, "Court 170" comes up first here and record 31 is named, where the
  // streaming check names record 3.
  for (size_t i = 0; i < held.size(); ++i)
    if (held[i].recno != expected[i].recno ||
        CompareKeys(key.numeric, held[i].key, expected[i].key) != 0)
      return "the key of record " + std::to_string(expected[i].recno) + " is missing or wrong";
  return std::nullopt;
}

// Forty courts, the first twenty under one key (so that equal keys run
// across leaves, in record order), their index damaged in its entries or in
// its file's bytes.
struct CheckCase {
  const char* what;
  // `entries` alters the list before the index is built from it, and `bytes` alters the finished
  // file. Either may be left empty and is then not called.
  std::function<void(std::vector<IndexEntry>&)> entries;
  std::function<void(std::string&)> bytes;
  const char* message;  // nullptr: the index agrees
  bool sameMessage;     // as the sorting check words it
};

class IndexCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(IndexCheckTest, StreamingCheckGivesTheVerdictOfTheSortingOne) {
  const CheckCase& c = GetParam();
  MemoryEnv env;
  std::vector<std::string> courts;
  for (int i = 0; i < 40; ++i)
    courts.push_back(Court(i < 20 ? "Same" : "Court " + std::to_string(200 - i)));
  WriteTable(env, db::kCourts, courts);
  Result<Table> table = Table::Open(env, "COURTS.DBF", false);
  ASSERT_TRUE(table);
  Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", table->structure());
  ASSERT_TRUE(key);
  std::vector<IndexEntry> entries = TableKeys(*table, *key);
  if (c.entries) c.entries(entries);
  ASSERT_TRUE(Index::Build(env, "COURTS.NDX", *key, entries));
  std::string bytes = *env.FileBytes("COURTS.NDX");
  if (c.bytes) c.bytes(bytes);
  env.SetFile("COURTS.NDX", bytes);
  Result<Index> index = Index::Open(env, "COURTS.NDX", false);
  ASSERT_TRUE(index) << index.error();

  const std::optional<std::string> streamed = IndexDisagreement(*index, *table, *key);
  const std::optional<std::string> sorted = SortingDisagreement(*index, *table, *key);
  // The open's check, fed the leaves as Index::Open's own check passes them.
  IndexCheck atOpen(*key, *table);
  Result<Index> opened = Index::Open(env, "COURTS.NDX", false,
                                     [&](const Index& i, uint32_t leaf) { atOpen.Leaf(i, leaf); });
  ASSERT_TRUE(opened);
  EXPECT_EQ(atOpen.Verdict(*opened), streamed);
  {
    // The same files on the host, the table read on a second thread while
    // the index is walked; and a check given up before its verdict.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tq_index_check_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "COURTS.DBF", std::ios::binary) << *env.FileBytes("COURTS.DBF");
    std::ofstream(folder / "COURTS.NDX", std::ios::binary) << bytes;
    office::ProductEnv host(folder);
    Result<Table> hostTable = Table::Open(host, "COURTS.DBF", false);
    ASSERT_TRUE(hostTable && hostTable->ReadsFromAnyThread());
    { IndexCheck abandoned(*key, *hostTable, 0); }
    IndexCheck alongside(*key, *hostTable, 0);
    Result<Index> hostIndex = Index::Open(
        host, "COURTS.NDX", false, [&](const Index& i, uint32_t leaf) { alongside.Leaf(i, leaf); });
    ASSERT_TRUE(hostIndex);
    EXPECT_EQ(alongside.Verdict(*hostIndex), streamed);
    std::filesystem::remove_all(folder);
  }
  EXPECT_EQ(streamed.has_value(), sorted.has_value()) << (streamed ? *streamed : *sorted);
  if (!c.message) return;
  ASSERT_TRUE(streamed);
  EXPECT_NE(streamed->find(c.message), std::string::npos) << *streamed;
  if (c.sameMessage) {
    EXPECT_EQ(streamed, sorted);
  }
}

// A host table of many blocks, checked as an open checks it: the records read
// before the index is walked are compared by one thread and the rest by the
// other, wherever the hand-over falls and whether or not the reader had to
// wait for it; the first wrong record is named.
TEST(IndexCheckAlongside, NamesTheFirstWrongRecordWhereverItLies) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tq_check_alongside_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  constexpr uint32_t kCount = 16000;  // about 5.7 MB of records
  MemoryEnv memory;
  std::vector<std::string> courts;
  for (uint32_t i = 0; i < kCount; ++i)
    courts.push_back(Court("Court " + std::to_string(i * 7919 % kCount)));
  WriteTable(memory, db::kCourts, courts);
  std::ofstream(folder / "COURTS.DBF", std::ios::binary) << *memory.FileBytes("COURTS.DBF");
  office::ProductEnv host(folder);
  Result<Table> table = Table::Open(host, "COURTS.DBF", false);
  ASSERT_TRUE(table);
  Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", table->structure());
  ASSERT_TRUE(key);
  const std::vector<IndexEntry> sound = TableKeys(*table, *key);
  const struct {
    std::vector<uint32_t> wrong;  // records whose entry gets another key
    std::optional<std::string> verdict;
  } cases[] = {
      {{}, std::nullopt},
      {{3}, "the key of record 3 is missing or wrong"},
      {{kCount - 2}, "the key of record 15998 is missing or wrong"},
      {{kCount - 2, 5}, "the key of record 5 is missing or wrong"},
  };
  for (const auto& c : cases) {
    std::vector<IndexEntry> entries = sound;
    for (const uint32_t recno : c.wrong) entries[recno - 1].key = testing::Pad("Not a court", 30);
    ASSERT_TRUE(Index::Build(host, "COURTS.NDX", *key, entries));
    // On a second thread keeping all it reads first, or 1 MB and then
    // waiting, or nothing; and on this thread.
    const std::pair<uint64_t, uint64_t> ways[] = {
        {0, IndexCheck::kKeptBytes}, {0, 1 << 20}, {0, 0}, {~uint64_t{0}, 0}};
    for (const auto& [from, keep] : ways) {
      IndexCheck check(*key, *table, from, keep);
      Result<Index> index = Index::Open(
          host, "COURTS.NDX", false, [&](const Index& i, uint32_t leaf) { check.Leaf(i, leaf); });
      ASSERT_TRUE(index);
      EXPECT_EQ(check.Verdict(*index), c.verdict);
    }
  }
  std::filesystem::remove_all(folder);
}

// A table file that may be read from any thread and throws on a read of a
// block of records (the open reads less): memory or a device giving out on
// the reader's thread.
class ThrowingRecordsFile : public File {
 public:
  ThrowingRecordsFile(std::unique_ptr<File> inner, uint64_t blockFrom)
      : inner_(std::move(inner)), blockFrom_(blockFrom) {}
  Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t n) override {
    if (n >= blockFrom_) throw std::bad_alloc();
    return inner_->ReadAt(offset, buffer, n);
  }
  Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    return inner_->WriteAt(offset, buffer, n);
  }
  Status Sync() override { return inner_->Sync(); }
  std::optional<uint64_t> Size() override { return inner_->Size(); }
  Status Truncate(uint64_t size) override { return inner_->Truncate(size); }
  bool ReadsFromAnyThread() const override { return true; }

 private:
  std::unique_ptr<File> inner_;
  uint64_t blockFrom_;
};

class ThrowingTableFileSystem : public MemoryFileSystem {
 public:
  Result<std::unique_ptr<File>> Open(std::string_view dosName, OpenMode mode) override {
    Result<std::unique_ptr<File>> file = MemoryFileSystem::Open(dosName, mode);
    if (!file || dosName.find(".DBF") == std::string_view::npos) return file;
    return std::unique_ptr<File>(new ThrowingRecordsFile(std::move(*file), 4096));
  }
};

// An exception while the table is read becomes the check's verdict, on the
// second thread (where it would otherwise end the program) as on the first.
TEST(IndexCheckAlongside, AReadThatThrowsIsAVerdictNotAnEnd) {
  MemoryEnv memory;
  std::vector<std::string> courts;
  for (int i = 0; i < 50; ++i) courts.push_back(Court("Court " + std::to_string(i)));
  WriteTable(memory, db::kCourts, courts);
  ThrowingTableFileSystem files;
  files.SetFile("COURTS.DBF", *memory.FileBytes("COURTS.DBF"));
  Env env(files);
  Result<Table> table = Table::Open(env, "COURTS.DBF", false);
  ASSERT_TRUE(table) << table.error();
  Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", table->structure());
  ASSERT_TRUE(key);
  Result<Table> readable = Table::Open(memory, "COURTS.DBF", false);
  ASSERT_TRUE(readable);
  Result<Index> index = Index::Build(memory, "COURTS.NDX", *key, TableKeys(*readable, *key));
  ASSERT_TRUE(index);
  for (const uint64_t readAlongsideFrom : {uint64_t{0}, ~uint64_t{0}}) {
    IndexCheck check(*key, *table, readAlongsideFrom);
    for (const uint32_t leaf : index->LeavesInOrder()) check.Leaf(*index, leaf);
    EXPECT_EQ(check.Verdict(*index), "the table cannot be read") << readAlongsideFrom;
  }
}

// A read of the table that fails, at its first block or while the second
// thread is well into it, and on one thread alike: the verdict is that the
// table cannot be read, never that the index fits it.
TEST(IndexCheckAlongside, AFailedReadOfTheTableIsAVerdictNotAFit) {
  test::TempFolder folder;
  constexpr uint32_t kCount = 8000;  // several blocks of records
  MemoryEnv memory;
  std::vector<std::string> courts;
  for (uint32_t i = 0; i < kCount; ++i)
    courts.push_back(Court("Court " + std::to_string(i * 7919 % kCount)));
  WriteTable(memory, db::kCourts, courts);
  std::ofstream(folder.path() / "COURTS.DBF", std::ios::binary) << *memory.FileBytes("COURTS.DBF");
  office::ProductEnv host(folder.path());
  Result<Table> readable = Table::Open(host, "COURTS.DBF", false);
  ASSERT_TRUE(readable);
  Result<KeyExpression> key = ParseKeyExpression("cmenu_desc", readable->structure());
  ASSERT_TRUE(key);
  Result<Index> index = Index::Build(memory, "COURTS.NDX", *key, TableKeys(*readable, *key));
  ASSERT_TRUE(index);
  for (const uint64_t failFrom : {uint64_t{1}, uint64_t{4}}) {
    for (const uint64_t readAlongsideFrom : {uint64_t{0}, ~uint64_t{0}}) {
      SCOPED_TRACE("reads failing from read " + std::to_string(failFrom) + ", " +
                   (readAlongsideFrom == 0 ? "two threads" : "one thread"));
      FaultFileSystem faults(host.files(), 0, false);
      Env env(faults, host.folder());
      Result<Table> table = Table::Open(env, "COURTS.DBF", false);
      ASSERT_TRUE(table && table->ReadsFromAnyThread());
      faults.FailReadsFrom(failFrom);
      IndexCheck check(*key, *table, readAlongsideFrom);
      for (const uint32_t leaf : index->LeavesInOrder()) check.Leaf(*index, leaf);
      EXPECT_EQ(check.Verdict(*index), "the table cannot be read");
    }
  }
}

// The byte offset of the leaf item that holds `recno`.
size_t ItemOfRecord(const std::string& b, uint32_t recno) {
  // Page 0 is the header, so the search starts at page 1. Branch pages are visited too, but their
  // items fail the test below.
  for (size_t page = 1; page * 512 < b.size(); ++page) {
    const size_t at = page * 512;
    const uint32_t n = uint8_t(b[at]);
    for (uint32_t i = 0; i < n; ++i) {
      const size_t item = at + 4 + i * 40;
      // A leaf item has zeros where a branch item has its child page. Comparing one byte of the
      // record number is enough for a table of 40 records.
      if (b.substr(item, 4) == std::string(4, '\0') && uint8_t(b[item + 4]) == recno) return item;
    }
  }
  return std::string::npos;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, IndexCheckTest,
    ::testing::Values(
        CheckCase{"intact", {}, {}, nullptr, false},
        CheckCase{"entries given in any order",
                  [](std::vector<IndexEntry>& e) { std::reverse(e.begin(), e.end()); },
                  {},
                  nullptr,
                  false},
        CheckCase{"missing entry",
                  [](std::vector<IndexEntry>& e) { e.erase(e.begin() + 7); },
                  {},
                  "it holds 39 keys for 40 records",
                  true},
        CheckCase{"extra entry",
                  [](std::vector<IndexEntry>& e) {
                    // Record 5 is within the table, so the range check passes and the count, 41
                    // against 40, decides.
                    e.push_back({e[30].key, 5});
                  },
                  {},
                  "it holds 41 keys for 40 records",
                  true},
        CheckCase{"entry beyond the table",
                  [](std::vector<IndexEntry>& e) { e[12].recno = 41; },
                  {},
                  "entry for record 41, beyond the table's 40 records",
                  true},
        CheckCase{"entry for record 0",
                  [](std::vector<IndexEntry>& e) { e[25].recno = 0; },
                  {},
                  "entry for record 0, beyond",
                  true},
        CheckCase{"wrong key",
                  [](std::vector<IndexEntry>& e) { e[29].key = testing::Pad("Court 999", 30); },
                  {},
                  "the key of record 30 is missing or wrong",
                  false},
        CheckCase{"wrong record number",
                  [](std::vector<IndexEntry>& e) { e[33].recno = 34 + 1; },
                  {},
                  "two entries for record 35",
                  false},
        CheckCase{"record numbers of two keys swapped",
                  [](std::vector<IndexEntry>& e) { std::swap(e[2].recno, e[30].recno); },
                  {},
                  "the key of record 3 is missing or wrong",
                  false},
        CheckCase{"equal keys out of record order across two leaves",
                  {},
                  [](std::string& b) {
                    // Two records of the run of equal keys that end one leaf
                    // and begin the next: each page stays in order, the walk
                    // does not.
                    for (uint32_t r = 1; r < 20; ++r) {
                      const size_t one = ItemOfRecord(b, r), next = ItemOfRecord(b, r + 1);
                      ASSERT_NE(one, std::string::npos);
                      ASSERT_NE(next, std::string::npos);
                      // Dividing an offset by 512 gives its page: 956, the last item of page 1,
                      // gives 1, and 1028, the first of page 2, gives 2. Neighbours on one page
                      // are passed over, since swapping them would put that page itself out of
                      // order.
                      if (one / 512 == next / 512) continue;
                      // The low byte of each record number is exchanged; the higher bytes are zero
                      // in both. The keys are equal, so nothing but the record order changes.
                      std::swap(b[one + 4], b[next + 4]);
                      return;
                    }
                    // A page holds 12 of these keys, so a run of 20 must cross a leaf boundary.
                    // Getting here would mean the page layout had changed and the case no longer
                    // tested anything.
                    FAIL() << "the run of equal keys lies in one leaf";
                  },
                  "its keys are out of order at record ",
                  false}),
    [](const auto& info) {
      // Spaces are not allowed in a GoogleTest name.
      std::string name = info.param.what;
      for (char& ch : name)
        if (ch == ' ' || ch == '0') ch = '_';
      return name;
    });

// A courts index over three records, then damaged.
struct IndexDamage {
  const char* what;
  std::function<void(std::string&)> damage;
  const char* message;
};

class BadIndexTest : public ::testing::TestWithParam<IndexDamage> {};

// The first open creates a sound index over forty courts, which is then damaged in place.
// Index::Open must refuse it with a message that names the file, while Database::Open must replace
// it and end with an index that agrees with the table.
TEST_P(BadIndexTest, IsRefusedOnItsOwnAndRebuiltWhenTheTableOpens) {
  MemoryEnv env;
  std::vector<std::string> courts;
  for (int i = 0; i < 40; ++i) courts.push_back(Court("Court " + std::to_string(100 + i)));
  WriteTable(env, db::kCourts, courts);
  // The database is a temporary and is gone after this statement, so nothing holds the index when
  // its bytes are replaced below.
  ASSERT_TRUE(Database::Open(env, "COURTS.DBF", testing::IndexOf(db::kCourts), true, {}));
  std::string bytes = *env.FileBytes("COURTS.NDX");
  ASSERT_GE(bytes.size(), 512u * 5);  // 40 keys of 12 per page: a two-level tree
  GetParam().damage(bytes);
  env.SetFile("COURTS.NDX", bytes);

  Result<Index> index = Index::Open(env, "COURTS.NDX", false);
  ASSERT_FALSE(index) << GetParam().what;
  // rfind with position 0 matches only at the start, so the message must begin with the file's
  // name.
  EXPECT_EQ(index.error().rfind("COURTS.NDX ", 0), 0u) << index.error();
  EXPECT_NE(index.error().find(GetParam().message), std::string::npos) << index.error();

  std::vector<std::string> messages;
  Result<Database> db = Database::Open(env, "COURTS.DBF", testing::IndexOf(db::kCourts), true,
                                       [&](const std::string& m) { messages.push_back(m); });
  ASSERT_TRUE(db) << db.error();
  ASSERT_FALSE(messages.empty());
  // Only the last message is fixed; others may come before it, such as one about the damaged file.
  EXPECT_EQ(messages.back(), "Creating index \"COURTS.NDX\"...");
  EXPECT_EQ(IndexDisagreement(*db->index(), db->table(), *db->key()), std::nullopt);
  EXPECT_EQ(testing::KeysInOrder(*db).size(), 40u);
}

uint32_t Root(const std::string& b) {
  // The low two bytes of the root's page number, enough for the small files here.
  return uint8_t(b[0]) | uint8_t(b[1]) << 8;
}
void Put32(std::string& b, size_t at, uint32_t v) {
  // Writes the low byte first, as the file stores its numbers: 4000 is 0x0FA0 and becomes A0 0F 00
  // 00. The four bytes must already be in the string.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// The root is a branch, so 512 * Root(b) is its key count and 4 bytes on is its first child page;
// pointing that at the root itself makes the cycle. For the order case, 8 bytes into an item reach
// the key and 8 more its ninth character, the last digit of a name like "Court 100". Swapping that
// digit between two neighbours turns 100, 101 into 101, 100. An item length of 44 contradicts the
// 30-byte key, which calls for 40.
INSTANTIATE_TEST_SUITE_P(
    Damage, BadIndexTest,
    ::testing::Values(
        IndexDamage{"truncated", [](std::string& b) { b.resize(512 * 4 + 100); },
                    "is truncated: its header counts"},
        IndexDamage{"too short", [](std::string& b) { b.resize(100); }, "too short"},
        IndexDamage{"root outside", [](std::string& b) { Put32(b, 0, 4000); }, "root at page 4000"},
        IndexDamage{"child outside", [](std::string& b) { Put32(b, 512 * Root(b) + 4, 999); },
                    "points outside itself"},
        IndexDamage{"cycle", [](std::string& b) { Put32(b, 512 * Root(b) + 4, Root(b)); }, "twice"},
        IndexDamage{"too many keys", [](std::string& b) { Put32(b, 512 * Root(b), 500); },
                    "more than 12"},
        IndexDamage{"keys out of order",
                    [](std::string& b) { std::swap(b[512 + 4 + 8 + 8], b[512 + 4 + 40 + 8 + 8]); },
                    "out of order"},
        IndexDamage{"wrong item length", [](std::string& b) { b[18] = 44; }, "item length"},
        IndexDamage{"no expression", [](std::string& b) { b[24] = 0; }, "no key expression"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

}  // namespace
}  // namespace tq::table
