// What the forms database has beyond the other databases: retrieve by form
// number and locate by condition in the edit/view loop, the browse list with
// its two panes, and the isolate query that builds a condition.
#pragma once

#include <string>
#include <string_view>

#include "tqdata/record_values.h"
#include "tqdata/work_on_database.h"

namespace tq::tqdata {

// The forms table's fields by number, for its screens, browse and procedures.
namespace forms_field {
inline constexpr size_t kNum = FieldNumber(db::kForms, "FORM_NUM");
inline constexpr size_t kDesc = FieldNumber(db::kForms, "FMENU_DESC");
inline constexpr size_t kFull = FieldNumber(db::kForms, "FULL_DESC");
inline constexpr size_t kFile = FieldNumber(db::kForms, "FILE_NAME");
inline constexpr size_t kSig = FieldNumber(db::kForms, "NEED_SIG");
}  // namespace forms_field

// True when a form's file name is one the front end would refuse: a "\",
// "/" or ":" (a path), a ".." component, or a "~" (it ends the text of a
// WordPerfect macro).
bool FileNameProblem(std::string_view name);

// R and L of the forms edit/view loop.
void FormsEditKey(DatabaseWork& work, int key);
// The browse (FOR_BROW), run from the forms menu.
void FOR_BROW(DatabaseWork& work);
// The isolate query (FOR_EXPR): the condition as text in the table engine's
// language, empty when the user cancelled it with Esc.
std::string FOR_EXPR(DatabaseWork& work);

}  // namespace tq::tqdata
