/*
 * Checks the macros that the menu writers generate from a MenuPageTable: the page shown, the
 * choice macro that turns a number into a file name, the page finder and the start macro. A test
 * fills a table, runs a writer against the scratch folders of MenuOffice and reads the result back
 * as raw bytes, words, items or clauses. The page finder is state shared between calls: page 1
 * starts it afresh and later pages extend it, so pages have to be written in order from page 1.
 * The ScaledFirstNumber tests call that function directly and need no folders.
 */
#include "wpoutput/menus.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fake_forms_check.h"
#include "menu_fixture.h"

namespace tq::testing {
namespace {

// Clears the whole field first, so a shorter value leaves nothing of the old one behind. A value
// that fills the field has no NUL after it, and a longer one is cut.
void Store(std::span<char> field, std::string_view value) {
  std::fill(field.begin(), field.end(), '\0');
  std::copy_n(value.begin(), std::min(value.size(), field.size()), field.begin());
}

// Pads with blanks where Store pads with NULs. ReadMenuPage depends on the full width of 30 when
// no display code separates the number from the description.
void Describe(MenuEntry& entry, std::string_view text) {
  entry.description.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), entry.description.size()),
              entry.description.begin());
}

// A courts page as the rewrite leaves it: numbered positions, items named
// "-CRT<n>.PF" up to `items`, empty positions after that.
MenuPageTable CourtPage(uint16_t page, size_t items = kMenuEntries) {
  MenuPageTable table;
  SetMenuPrefix(table, "-CRT");
  table.pageNumber = page;
  for (size_t k = 0; k < kMenuEntries; ++k) {
    MenuEntry& e = table.entries[k];
    // Numbers run on across pages: page 1 ends with 20 (0 * 20 + 19 + 1) and page 2 begins with
    // 21.
    const std::string n = std::to_string((page - 1) * 20 + k + 1);
    Store(e.number, n);
    if (k < items) {
      Describe(e, "Court " + n);
      Store(e.fileName, "-CRT" + n + ".PF");
    } else {
      // Only the description is filled; the file name keeps the table's default, while the number
      // set above stays, so the position still appears in the menu.
      Describe(e, "");
    }
  }
  return table;
}

using MenuPageMacro = MenuOffice;

TEST_F(MenuPageMacro, FirstItemIsWrittenWordForWord) {
  MenuPageTable table = CourtPage(1);
  Describe(table.entries[0], "Superior Court, Alameda");
  EXPECT_TRUE(WriteMenuPage(files(), paths_, table));

  const std::vector<uint8_t> bytes = ReadHostFile(Find(Product(), "-CRT1.wpm"));
  // After the prefix come 2 bytes for MenuText, 18 for the nine words up to the two blanks, and 60
  // for the 30 characters. Without this check the iterators below could run past the end of a
  // short file.
  ASSERT_GE(bytes.size(), kMacroPrefixSize + 2 + 18 + 60);
  // Words are stored low byte first. After MenuText they give the position, column 8001h and row
  // 8002h, then the number "1" (31h), a display code and two blanks.
  std::vector<uint8_t> expected = {0x1F, 0xFC,  // MenuText
                                   0x11, 0x80, 0x10, 0x80, 0x01, 0x80, 0x02, 0x80, 0x16,
                                   0x80, 0x31, 0x00, 0x11, 0x80, 0x20, 0x00, 0x20, 0x00};
  for (char c : std::string_view("Superior Court, Alameda       ")) {
    expected.push_back(static_cast<uint8_t>(c));
    expected.push_back(0);
  }
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kMacroPrefixSize,
                                 bytes.begin() + kMacroPrefixSize + expected.size()),
            expected);
}

TEST_F(MenuPageMacro, TwentyPositionsInTwoColumns) {
  EXPECT_TRUE(WriteMenuPage(files(), paths_, CourtPage(1)));
  const std::vector<PageItem> items = ReadMenuPage(MacroWords(Product(), "-CRT1.wpm"));
  ASSERT_EQ(items.size(), 20u);

  struct Case {
    size_t index;
    uint16_t column, row;
  };
  // Items fill the left column from top to bottom, then the right one, two rows apart. Index 9 is
  // therefore at row 8002h + 2 * 9 = 8014h, and index 10 goes back to row 8002h in column 8029h.
  // The cases take both ends of each column.
  for (const Case& c :
       {Case{0, 0x8001, 0x8002}, Case{1, 0x8001, 0x8004}, Case{9, 0x8001, 0x8014},
        Case{10, 0x8029, 0x8002}, Case{11, 0x8029, 0x8004}, Case{19, 0x8029, 0x8014}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(items[c.index].column, c.column);
    EXPECT_EQ(items[c.index].row, c.row);
    EXPECT_EQ(items[c.index].number, std::to_string(c.index + 1));
  }
}

TEST_F(MenuPageMacro, DisplayCodeOnlyBeforeADescriptionThatStartsWithoutABlank) {
  MenuPageTable table = CourtPage(2, 3);
  // The leading blank is what keeps the display code away. Empty positions are all blanks and so
  // behave the same way.
  Describe(table.entries[1], " Indented court");
  EXPECT_TRUE(WriteMenuPage(files(), paths_, table));
  const std::vector<PageItem> items = ReadMenuPage(MacroWords(Product(), "-CRT2.wpm"));
  ASSERT_EQ(items.size(), 20u);

  EXPECT_TRUE(items[0].codeBeforeDescription);
  EXPECT_EQ(items[0].number, "21");
  EXPECT_EQ(items[0].text, "  Court 21                      ");

  // With no code in between, ReadMenuPage gets 34 characters in one run and splits off the last
  // 32, which leaves "22" as the number.
  EXPECT_FALSE(items[1].codeBeforeDescription);
  EXPECT_EQ(items[1].number, "22");
  EXPECT_EQ(items[1].text, "   Indented court               ");

  // An empty position still shows its number, two blanks and 30 blanks.
  EXPECT_FALSE(items[5].codeBeforeDescription);
  EXPECT_EQ(items[5].number, "26");
  EXPECT_EQ(items[5].text, std::string(32, ' '));
}

// A '~' of a description would end the prompt and play the rest of the page
// as keys; characters past ASCII would be no WordPerfect characters at all.
TEST_F(MenuPageMacro, DescriptionsAreShownAsTheyStand) {
  struct Case {
    std::string description;  // 30 bytes
    std::string shown;        // after the two blanks
  };
  const std::vector<Case> cases = {
      {"Tilde ~ inside~               ", "Tilde ~ inside~               "},
      // The no-break space FFh has no WordPerfect character.
      {std::string("Caf\xE9 \x80\xFF\x15") + std::string(22, ' '),
       std::string("Caf\xE9 \x80?\x15") + std::string(22, ' ')},
      // A text ends at its first NUL: no MacroEnd word inside the page.
      {std::string("Cut\0here", 8) + std::string(22, ' '), "Cut"},
  };
  for (const Case& c : cases) {
    MenuPageTable table = CourtPage(1);
    std::copy(c.description.begin(), c.description.end(), table.entries[3].description.begin());
    EXPECT_TRUE(WriteMenuPage(files(), paths_, table));
    const Words words = MacroWords(Product(), "-CRT1.wpm");
    const std::vector<PageItem> items = ReadMenuPage(words);
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items[3].text, "  " + c.shown);
    // A NUL copied from the description would become the word 0000h, the same as MacroEnd, so a
    // second one here means the text was not cut.
    EXPECT_EQ(std::count(words.begin(), words.end(), word::kMacroEnd), 1);
  }
}

TEST_F(MenuPageMacro, PageMacrosInTheProductPathPageFinderInTheCurrentDirectory) {
  MenuPageTable table = CourtPage(1);
  SetMenuPrefix(table, "PSig");
  EXPECT_TRUE(WriteMenuPage(files(), paths_, table));
  EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table));
  // Listing gives sorted upper-case names, and comparing the whole list also catches a stray file
  // or one written to the wrong folder.
  EXPECT_EQ(Listing(Product()), (std::vector<std::string>{"CPSIG1.WPM", "PSIG1.WPM"}));
  EXPECT_EQ(Listing(Office()), (std::vector<std::string>{"GTPSIGPG.WPM"}));
}

using ChoiceMacro = MenuOffice;

TEST_F(ChoiceMacro, MapsEachNumberToTheItemsFullName) {
  // The writer puts the current form path in front of each name, so the expected names below start
  // with whatever is set here.
  SetPath(paths_.currentFormPath, "C:\\TQUILL\\");
  MenuPageTable table = CourtPage(1, 2);
  EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table));
  const Words words = MacroWords(Product(), "c-CRT1.wpm");

  // The clause compares variable 9 with the number and, if they match, assigns the full name to
  // variable 1. The plain tildes end the arguments.
  const Words first = Body()
                          .W(word::kIf)
                          .T("\"")
                          .W(word::kVariable9)
                          .T("\"=\"1\"~")
                          .W(word::kAssign)
                          .T("1~C:\\TQUILL\\-CRT1.PF~")
                          .W(word::kEndIf);
  ASSERT_GE(words.size(), first.size());
  EXPECT_EQ(Words(words.begin(), words.begin() + first.size()), first);

  const std::vector<ChoiceClause> clauses = ReadChoiceMacro(words);
  ASSERT_EQ(clauses.size(), 20u);
  EXPECT_EQ(clauses[1], (ChoiceClause{"2", "C:\\TQUILL\\-CRT2.PF"}));
  // An empty position assigns an empty name.
  EXPECT_EQ(clauses[2], (ChoiceClause{"3", ""}));
  EXPECT_EQ(clauses[19], (ChoiceClause{"20", ""}));
}

// A DOS short name such as LETTER~1.WP must reach variable 1 whole: a plain
// '~' would end the argument there and type the rest into the document.
TEST_F(ChoiceMacro, ATildeInANameIsTheLiteralTilde) {
  SetPath(paths_.currentFormPath, "C:\\FORMS\\");
  MenuPageTable table = CourtPage(1, 1);
  Store(table.entries[0].fileName, "LETTER~1.WP");
  EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table));
  const Words words = MacroWords(Product(), "c-CRT1.wpm");
  const Words assign = Body()
                           .W(word::kAssign)
                           .T("1~C:\\FORMS\\LETTER")
                           .W(macro::cmd::kTilde)
                           .T("1.WP~")
                           .W(word::kEndIf);
  EXPECT_NE(std::search(words.begin(), words.end(), assign.begin(), assign.end()), words.end());
  // ReadChoiceMacro stops at a plain '~' and turns only the {~} word back into a tilde, so the
  // full name comes out only when the literal form was written.
  EXPECT_EQ(ReadChoiceMacro(words)[0], (ChoiceClause{"1", "C:\\FORMS\\LETTER~1.WP"}));
}

TEST_F(ChoiceMacro, EndOfFileMarkInANameEndsTheClauses) {
  MenuPageTable table = CourtPage(1);
  // The mark counts anywhere in the name, not just at its start. Items 1 to 5 keep their clauses;
  // item 6 and all those after it get none, although they have names.
  Store(table.entries[5].fileName, "AB\x1A");
  EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table));
  EXPECT_EQ(ReadChoiceMacro(MacroWords(Product(), "c-CRT1.wpm")).size(), 5u);

  Store(table.entries[0].fileName, "\x1A");
  EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table));
  EXPECT_TRUE(ReadChoiceMacro(MacroWords(Product(), "c-CRT1.wpm")).empty());
}

TEST_F(ChoiceMacro, TrimsNumbersAndNamesInTheTable) {
  MenuPageTable table;
  SetMenuPrefix(table, "-FRM");
  for (MenuEntry& e : table.entries) Store(e.number, "      ");
  // Six characters fill the number field, so there is no NUL until the leading blank is trimmed
  // away.
  std::copy_n(" 1.500", 6, table.entries[0].number.begin());
  std::copy_n("LEASE.WP    ", 12, table.entries[0].fileName.begin());
  // A name of blanks is not empty, so it names the form path alone.
  std::copy_n("            ", 12, table.entries[1].fileName.begin());
  std::copy_n("12.250", 6, table.entries[1].number.begin());

  EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table));
  // The writer trims the caller's table in place. Reading through data() works here because
  // "1.500" leaves room for a NUL; "12.250" fills its field and is checked only through its
  // clause.
  EXPECT_EQ(std::string(table.entries[0].number.data()), "1.500");
  EXPECT_EQ(std::string(table.entries[0].fileName.data()), "LEASE.WP");
  // The name is empty after trimming, yet its clause below holds the form path, so whether a name
  // counts as empty is settled before it is trimmed.
  EXPECT_EQ(table.entries[1].fileName[0], '\0');

  const std::vector<ChoiceClause> clauses = ReadChoiceMacro(MacroWords(Product(), "c-FRM1.wpm"));
  ASSERT_EQ(clauses.size(), 20u);
  EXPECT_EQ(clauses[0], (ChoiceClause{"1.500", "C:\\FORMS\\LEASE.WP"}));
  EXPECT_EQ(clauses[1], (ChoiceClause{"12.250", "C:\\FORMS\\"}));
  // An item with neither number nor name still gets a clause, which keeps the count at twenty.
  EXPECT_EQ(clauses[2], (ChoiceClause{"", ""}));
}

TEST_F(ChoiceMacro, FormsItemsAreLookedForOneByOne) {
  // The check holds a reference to the same paths_ that the writer is given, so a move made in
  // FindForm takes effect in the middle of the page.
  FakeFormsCheck check(paths_);
  check.MoveOn("B.WP", "C:\\FORMS2\\");
  MenuPageTable table;
  SetMenuPrefix(table, "-FRM");
  const char* names[] = {"A.WP", "", "B.WP", "            ", "C.WP"};
  for (size_t k = 0; k < std::size(names); ++k) {
    Store(table.entries[k].number, std::to_string(k + 1));
    Store(table.entries[k].fileName, names[k]);
  }
  EXPECT_TRUE(WriteChoiceMacro(files(), paths_, &check, table));

  // Neither the empty name nor the one made of blanks is looked for.
  EXPECT_EQ(check.found, (std::vector<std::string>{"A.WP", "B.WP", "C.WP"}));
  const std::vector<ChoiceClause> clauses = ReadChoiceMacro(MacroWords(Product(), "c-FRM1.wpm"));
  ASSERT_EQ(clauses.size(), 20u);
  EXPECT_EQ(clauses[0].fullName, "C:\\FORMS\\A.WP");
  EXPECT_EQ(clauses[1].fullName, "");
  // The reference follows the form to where it was found, and later items
  // start from there.
  EXPECT_EQ(clauses[2].fullName, "C:\\FORMS2\\B.WP");
  // The name of blanks gives the bare form path, and by then that is the folder B.WP was found in.
  EXPECT_EQ(clauses[3].fullName, "C:\\FORMS2\\");
  EXPECT_EQ(clauses[4].fullName, "C:\\FORMS2\\C.WP");
}

TEST_F(ChoiceMacro, OtherMenusNeverAskTheFormsCheck) {
  FakeFormsCheck check(paths_);
  // All twenty items have names here, so an empty record can only come from the menu's prefix, not
  // from a lack of forms to look for.
  MenuPageTable table = CourtPage(1);
  EXPECT_TRUE(WriteChoiceMacro(files(), paths_, &check, table));
  EXPECT_TRUE(check.found.empty());
}

using PageFinderMacro = MenuOffice;

TEST_F(PageFinderMacro, OnePageMenuHoldsOnlyReturnAndMacroEnd) {
  MenuPageTable table = CourtPage(1);
  EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table));
  const std::vector<uint8_t> bytes = ReadHostFile(Find(Office(), "Gt-CRTPg.WPM"));
  // 57 bytes of prefix and two words of two bytes each.
  ASSERT_EQ(bytes.size(), 61u);
  EXPECT_TRUE(std::equal(kMacroPrefix, kMacroPrefix + kMacroPrefixSize, bytes.begin()));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 57, bytes.end()),
            (std::vector<uint8_t>{0x22, 0xFC, 0x00, 0x00}));
}

TEST_F(PageFinderMacro, EachLaterPageAddsOneClauseInPageOrder) {
  for (uint16_t page = 1; page <= 3; ++page) {
    MenuPageTable table = CourtPage(page);
    EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table));
  }
  // The first number of a page sets the bound for the page before it: page 2 starts at 21, so
  // anything below 21000 goes to page 1. Each clause returns as soon as it matches, so the bounds
  // must rise; with 41000 first, a choice of 5000 would end up on page 2. The last page has no
  // clause of its own.
  EXPECT_EQ(MacroWords(Office(), "Gt-CRTPg.WPM"),
            Concat({PageFinderClause("21000", "1"), PageFinderClause("41000", "2"), kReturnEnd}));

  // A new rewrite starts the macro afresh.
  MenuPageTable first = CourtPage(1);
  EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, first));
  EXPECT_EQ(MacroWords(Office(), "Gt-CRTPg.WPM"), kReturnEnd);
}

TEST_F(PageFinderMacro, HeldOpenItIsAWholeMacroAfterEveryPage) {
  // A rewrite keeps the macro open from page to page; what it puts in place
  // after any page must be what opening it for that page alone leaves.
  std::vector<std::vector<uint8_t>> afterEachPage;
  for (uint16_t pages = 1; pages <= 4; ++pages) {
    // Each pass replays the rewrite from page 1 with a new PageFinder, so that the file can be
    // captured after one, two, three and four pages.
    PageFinder held(files());
    for (uint16_t page = 1; page <= pages; ++page) {
      MenuPageTable table = CourtPage(page);
      ASSERT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table, &held).ok());
    }
    // The file is read only after Finish, which puts the held macro in place.
    ASSERT_TRUE(held.Finish().ok());
    afterEachPage.push_back(ReadHostFile(Find(Office(), "Gt-CRTPg.WPM")));
  }
  for (uint16_t page = 1; page <= 4; ++page) {
    SCOPED_TRACE(page);
    MenuPageTable table = CourtPage(page);
    // Without a held PageFinder each call updates the file on disk, so this loop builds on its own
    // earlier pages and must run in page order.
    EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table));
    EXPECT_EQ(ReadHostFile(Find(Office(), "Gt-CRTPg.WPM")), afterEachPage[page - 1u]);
  }
  // Spells out the result as well, since the two ways of writing could agree and both be wrong.
  EXPECT_EQ(MacroWords(Office(), "Gt-CRTPg.WPM"),
            Concat({PageFinderClause("21000", "1"), PageFinderClause("41000", "2"),
                    PageFinderClause("61000", "3"), kReturnEnd}));
}

TEST_F(PageFinderMacro, BoundOfAPageWhoseClausesEndAtOnce) {
  MenuPageTable table;
  SetMenuPrefix(table, "-FRM");
  // The table's default page number is 1, so this call creates the page finder that page 2 then
  // extends.
  EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table));
  table.pageNumber = 2;
  for (MenuEntry& e : table.entries) std::copy_n("      ", 6, e.number.begin());
  // The mark in the first name ends the clauses before any number is trimmed. The blanks matter:
  // an empty number would scale to "000", not "99999".
  Store(table.entries[0].fileName, "\x1A\x1A");
  EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table));
  // The first number was never trimmed: six blanks stand for the largest bound.
  EXPECT_EQ(MacroWords(Office(), "Gt-FRMPg.WPM"),
            Concat({PageFinderClause("99999", "1"), kReturnEnd}));
}

TEST_F(PageFinderMacro, DroppedUnfinishedItLeavesTheOldMacroAndNoTemporary) {
  for (uint16_t page = 1; page <= 2; ++page) {
    MenuPageTable table = CourtPage(page);
    EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table));
  }
  const std::vector<uint8_t> old = ReadHostFile(Find(Office(), "Gt-CRTPg.WPM"));
  {
    // Leaving the block destroys the PageFinder without a call to Finish. The old macro must
    // survive even though page 1 of this rewrite had started a new one.
    PageFinder held(files());  // a rewrite stopped after its third page
    for (uint16_t page = 1; page <= 3; ++page) {
      MenuPageTable table = CourtPage(page);
      EXPECT_TRUE(WriteChoiceMacro(files(), paths_, nullptr, table, &held));
    }
  }
  EXPECT_EQ(ReadHostFile(Find(Office(), "Gt-CRTPg.WPM")), old);
  // A leftover temporary is recognized by a name that starts with a dot.
  for (const auto& entry : fs::directory_iterator(Office()))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST_F(PageFinderMacro, MissingMacroIsNotCreatedByALaterPage) {
  MenuPageTable table = CourtPage(2);
  // Failure does not mean that nothing was written: the choice macro of page 2 is already in the
  // product path when the missing page finder makes the call fail.
  EXPECT_FALSE(WriteChoiceMacro(files(), paths_, nullptr, table));
  EXPECT_FALSE(Has(Office(), "Gt-CRTPg.WPM"));
  EXPECT_TRUE(Has(Product(), "c-CRT2.wpm"));
}

TEST(ScaledFirstNumber, Thousandths) {
  struct Case {
    std::string number;
    std::string scaled;
  };
  // The first point is dropped and what follows it is filled up with zeros to three places:
  // "12.25" gives "12250". Longer fractions are not cut, so "1.2345" gives "12345". Only the first
  // point counts: in "1..2" the rest is ".2", which becomes ".20" and gives "1.20". Leading blanks
  // are kept, but a field of six blanks gives "99999".
  const std::vector<Case> cases = {
      {"21", "21000"},
      {"1.5", "1500"},
      {"12.25", "12250"},
      // Not cut to six characters, so that long menus keep their order.
      {"1234", "1234000"},
      {"", "000"},
      {"      ", "99999"},
      {"99.999", "99999"},
      {"1", "1000"},
      {"123456", "123456000"},
      {".5", "500"},
      {"1.", "1000"},
      {"1.2345", "12345"},
      {"  .500", "  500"},
      {"1..2", "1.20"},
      {"abc", "abc000"},
      {"\x1A\x1A",
       "\x1A\x1A"
       "000"},
      {"123.4", "123400"},
      {"  1.5", "  1500"},
  };
  for (const Case& c : cases) {
    // Short numbers end at a NUL, while those of six characters fill the field, so the function
    // also has to stop at the field's end.
    std::array<char, 6> field{};
    std::copy(c.number.begin(), c.number.end(), field.begin());
    const std::string scaled = ScaledFirstNumber(field);
    EXPECT_EQ(scaled, c.scaled) << '"' << c.number << '"';
  }
}

// Each page's bound must exceed the last's, whatever the number of digits.
TEST(ScaledFirstNumber, BoundsOfLongMenusKeepTheirOrder) {
  // These are first numbers of pages on either side of a gain in digits: page 50 starts at 981 and
  // page 51 at 1001. Cut to six characters, 1001000 would become 100100 and fall below 981000.
  // 999981 still just fits the field.
  for (const uint32_t first : {981u, 1001u, 9981u, 10001u, 99981u, 100001u, 999981u}) {
    std::array<char, 6> field{};
    const std::string text = std::to_string(first);
    std::copy(text.begin(), text.end(), field.begin());
    EXPECT_EQ(ScaledFirstNumber(field), std::to_string(uint64_t{first} * 1000)) << first;
  }
}

using MenuStartMacro = MenuOffice;

TEST_F(MenuStartMacro, HandsPathPrefixAndPageCountToTheMenuDriver) {
  EXPECT_TRUE(WriteMenuStart(files(), paths_, "GetCRT.WPM", "-CRT", 2));
  // The path goes to TqPath, the prefix to variable 5 and the page count to variable 7. The chain
  // then builds its target from TqPath followed by TqMenu, here C:\TQUILL\TqMenu, so TqPath has to
  // be assigned before it.
  const Words expected = Body()
                             .W(word::kAssign)
                             .T("TqPath~C:\\TQUILL\\~")
                             .W(word::kLineBreak)
                             .W(word::kAssign)
                             .T("5~-CRT~")
                             .W(word::kLineBreak)
                             .W(word::kAssign)
                             .T("7~2~")
                             .W(word::kLineBreak)
                             .W(word::kChain)
                             .W(word::kVariable)
                             .T("TqPath~TqMenu~")
                             .W(word::kLineBreak)
                             .W(word::kReturn)
                             .W(word::kMacroEnd);
  EXPECT_EQ(MacroWords(Product(), "GetCRT.WPM"), expected);
  // The start macro belongs in the product path; nothing may appear in the current directory,
  // where the page finder goes.
  EXPECT_TRUE(Listing(Office()).empty());
}

}  // namespace
}  // namespace tq::testing
