// Conditions of the isolate query, built and evaluated record by record.
#include <gtest/gtest.h>

#include "database/table_structure.h"
#include "table/condition.h"
#include "table_fixtures.h"
#include "tests/support/table_envs.h"

namespace tq::table {
namespace {

using testing::Form;
using testing::WriteTable;

// Checks the isolate conditions from both ends: the text that BuildPhrase makes from a field, an
// operator number and a value, and the records that a parsed text then selects. The fixture opens
// a small forms table with its index; Isolate parses an expression and drives Locate with it, so
// results come in index order and not in the order the rows are written. The comparison cases
// reuse that fixture, while the parser and phrase tests at the end need only the table's
// structure.
class FormsQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    // Form 2.500 is written last but stands second in the index, so a result in physical order
    // would show up in the expected lists.
    WriteTable(env_, db::kForms,
               {Form(" 1.000", "Complaint", "filed with the summons"),
                Form("10.000", "Notice of deposition", ""),
                Form("10.001", "Answer", "after the deposition of the plaintiff"),
                Form("12.500", "Motion", "DEPOSITION transcript attached"),
                Form(" 2.500", "Subpoena", "")});
    Result<Database> db = Database::Open(env_, "FORMS.DBF", testing::IndexOf(db::kForms), true, {});
    ASSERT_TRUE(db) << db.error();
    db_.emplace(std::move(*db));
  }

  // The descriptions of the records that meet the condition, in index order.
  std::vector<std::string> Isolate(const std::string& expr) {
    // A text that does not parse records a failure here, so a case that expects no records cannot
    // pass through the empty list returned below.
    Result<Condition> condition = ParseCondition(expr, db_->structure());
    EXPECT_TRUE(condition) << condition.error();
    std::vector<std::string> out;
    if (!condition) return out;
    // True starts at the first record in order whatever the current position; false goes on behind
    // the record just found.
    for (bool found = db_->Locate([&](std::string_view r) { return condition->Matches(r); }, true);
         found;
         found = db_->Locate([&](std::string_view r) { return condition->Matches(r); }, false))
      out.emplace_back(FieldText(db_->Record(), db_->structure().fields[1]));
    return out;
  }
  // The field number counts from 1 in kFields, not in the table's structure: 3 stands for
  // Form_num.
  std::string Phrase(int field, int op, const std::string& value) {
    static const char* kFields[] = {"Fmenu_desc", "File_name", "Form_num", "Need_sig", "FULL_DESC"};
    Result<std::string> phrase = BuildPhrase(db_->structure(), kFields[field - 1], op, value);
    EXPECT_TRUE(phrase) << phrase.error();
    return phrase ? *phrase : std::string();
  }

  MemoryEnv env_;
  // Empty until SetUp has opened the table. Declared after env_, so it is destroyed first, while
  // the environment it was opened on still exists.
  std::optional<Database> db_;
};

TEST_F(FormsQuery, ThreeThreeTenZeroSelectsExactlyTheFormsAboveTen) {
  // Operator 3 is "greater than": 10.000 itself must stay out and 10.001 come in. The phrase
  // writes the value with the field's three decimals and the field's name in capitals.
  const std::string expr = Phrase(3, 3, "10");
  EXPECT_EQ(expr, "FORM_NUM > 10.000");
  EXPECT_EQ(Isolate(expr), (std::vector<std::string>{"Answer", "Motion"}));
  // Isolating on numbers above 0 shows every form again.
  EXPECT_EQ(Isolate(Phrase(3, 3, "0")).size(), 5u);
}

TEST_F(FormsQuery, DepositionInDescriptionOrCommentsWhateverTheCase) {
  // The notice matches by its description, the answer and the motion by their comments, the
  // motion's being in capitals.
  const std::string expr =
      Phrase(1, 7, "deposition") + std::string(kOrConnector) + Phrase(5, 7, "deposition");
  EXPECT_EQ(expr, "\"deposition\" $ FMENU_DESC .OR. \"deposition\" $ FULL_DESC");
  EXPECT_EQ(Isolate(expr), (std::vector<std::string>{"Notice of deposition", "Answer", "Motion"}));
}

TEST_F(FormsQuery, NoMatchKeepsThePositionAndLocateResumesAfterTheFoundRecord) {
  ASSERT_TRUE(db_->Goto(5));
  Result<Condition> none = ParseCondition("Form_num > 50", db_->structure());
  ASSERT_TRUE(none);
  // The highest number is 12.500, so the search runs to the end without a match and must leave
  // record 5 current.
  EXPECT_FALSE(db_->Locate([&](std::string_view r) { return none->Matches(r); }, true));
  EXPECT_EQ(db_->RecNo(), 5u);
}

struct Case {
  const char* expr;
  std::vector<std::string> expected;
};

// FormsQuery already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ComparisonTest : public FormsQuery, public ::testing::WithParamInterface<Case> {};

TEST_P(ComparisonTest, SelectsTheExpectedForms) {
  EXPECT_EQ(Isolate(GetParam().expr), GetParam().expected) << GetParam().expr;
}

// Expected lists are in form number order. In the two mixed cases Complaint meets Form_num < 2 but
// lacks "motion", so it appears only where .AND. is applied before .OR., and the brackets take it
// out again.
INSTANTIATE_TEST_SUITE_P(
    Operators, ComparisonTest,
    ::testing::Values(
        // Equality tests the whole field, without regard to case or trailing blanks.
        Case{"Fmenu_desc = \"answer\"", {"Answer"}}, Case{"Fmenu_desc = \"Ans\"", {}},
        Case{"Fmenu_desc <> \"ANSWER\"",
             {"Complaint", "Subpoena", "Notice of deposition", "Motion"}},
        Case{"Fmenu_desc > \"MOTION\"", {"Subpoena", "Notice of deposition"}},
        Case{"Fmenu_desc >= \"motion\"", {"Subpoena", "Notice of deposition", "Motion"}},
        Case{"Fmenu_desc < 'B'", {"Answer"}},
        Case{"Fmenu_desc <= [Complaint]", {"Complaint", "Answer"}},
        Case{"Form_num = 10", {"Notice of deposition"}},
        Case{"Form_num >= 10", {"Notice of deposition", "Answer", "Motion"}},
        Case{"Form_num < 2.5", {"Complaint"}}, Case{"Form_num <= 2.5", {"Complaint", "Subpoena"}},
        Case{"Form_num # 10.000", {"Complaint", "Subpoena", "Answer", "Motion"}},
        Case{"FULL_DESC = \"\"", {"Subpoena", "Notice of deposition"}},
        // .AND. binds more tightly than .OR.
        Case{"Form_num < 2 .OR. Form_num > 10 .AND. \"motion\" $ Fmenu_desc",
             {"Complaint", "Motion"}},
        Case{"(Form_num < 2 .OR. Form_num > 10) .AND. \"motion\" $ Fmenu_desc", {"Motion"}},
        Case{".NOT. Form_num > 2 .and. need_sig = \"N\"", {"Complaint"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ConditionParser, RefusesWhatItCannotEvaluateWithAPlace) {
  const Structure forms = StructureOf(db::kForms);
  for (const char* bad :
       {"Form_no > 10", "Form_num >", "Form_num > \"10\"", "\"a\" $ Form_num", "Form_num ! 3",
        "Fmenu_desc = \"open", "(Form_num > 1", "Form_num > 1 .AND.", "", "Form_num > 1 junk"}) {
    Result<Condition> c = ParseCondition(bad, forms);
    EXPECT_FALSE(c) << bad;
    if (!c) {
      // A refusal must also say where in the text it arose, so the message is searched for its
      // column.
      EXPECT_NE(c.error().find("column"), std::string::npos) << c.error();
    }
  }
  // The brackets balance and the condition inside is valid; it is the depth of 200 that is
  // refused.
  EXPECT_FALSE(
      ParseCondition(std::string(200, '(') + "Form_num > 1" + std::string(200, ')'), forms));
}

TEST(ConditionPhrases, OperatorsPerFieldTypeAsTheQueryOffersThem) {
  const Structure forms = StructureOf(db::kForms);
  EXPECT_TRUE(BuildPhrase(forms, "File_name", 7, "NOTICE"));
  EXPECT_FALSE(BuildPhrase(forms, "Form_num", 7, "10"));  // numbers offer 1 to 6
  EXPECT_FALSE(BuildPhrase(forms, "Form_num", 0, "10"));
  EXPECT_FALSE(BuildPhrase(forms, "Form_num", 3, "ten"));
  // The value's trailing blanks are dropped, and since it contains double quotes the phrase is
  // quoted with single ones.
  EXPECT_EQ(*BuildPhrase(forms, "Fmenu_desc", 2, "Say \"no\"  "), "FMENU_DESC <> 'Say \"no\"'");
  EXPECT_FALSE(BuildPhrase(forms, "FULL_DESC", 1, "it's [x] \"y\""));  // no quotation left
  // Every phrase it builds parses back and holds for the value itself.
  std::string record = BlankRecord(forms);
  // The value holds both kinds of quote, which leaves only the square brackets to enclose it.
  SetFieldText(record, forms.fields[2], "it's \"y\"");
  // Only operators that hold between a value and itself belong here; 2 (<>) and 3 (>) would
  // rightly fail to match.
  for (int op : {1, 4, 6, 7}) {
    Result<std::string> phrase = BuildPhrase(forms, "FULL_DESC", op, "it's \"y\"");
    ASSERT_TRUE(phrase);
    Result<Condition> c = ParseCondition(*phrase, forms);
    ASSERT_TRUE(c) << *phrase << ": " << c.error();
    EXPECT_TRUE(c->Matches(record)) << *phrase;
  }
}

}  // namespace
}  // namespace tq::table
