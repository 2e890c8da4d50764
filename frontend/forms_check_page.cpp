// The forms check of one forms-menu page, read from the page table.
#include <array>

#include "frontend/forms_check.h"
#include "textui/text.h"
#include "wpoutput/menus.h"

namespace tq {

void FormsChecker::CheckForms(const MenuPageTable& page) {
  std::array<FormEntry, kMenuEntries> entries;
  for (size_t k = 0; k < kMenuEntries; ++k) {
    entries[k].fileName = TextView(page.entries[k].fileName);
    entries[k].signatureFlag = page.entries[k].signatureFlag;
  }
  CheckFormEntries(entries);
}

}  // namespace tq
