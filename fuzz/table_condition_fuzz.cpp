// Any text as a condition over the forms table: parsed or refused with a
// message, and evaluated on a few records when it parses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "database/layouts.h"
#include "database/table_structure.h"
#include "table/condition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tq::table;
  const Structure forms = StructureOf(tq::db::kForms);
  const std::string text(reinterpret_cast<const char*>(data), size);
  Result<Condition> condition = ParseCondition(text, forms);
  if (!condition) return 0;
  std::string record = BlankRecord(forms);
  condition->Matches(record);
  SetFieldText(record, forms.fields[0], "10.500");
  SetFieldText(record, forms.fields[1], "Notice of deposition");
  condition->Matches(record);
  record[0] = '*';
  record[3] = '\xFF';
  condition->Matches(record);
  return 0;
}
