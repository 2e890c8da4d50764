/*
 * Turns what the table engine noted on opening a table into sentences for the user, and compares
 * the table's fields with the layout its name calls for. An empty result means sound: OpenDatabase
 * refuses a file on a single finding and joins them all into its refusal.
 */
#include "database/table_findings.h"

#include "database/layouts.h"
#include "database/table_structure.h"

namespace tq::db {

std::vector<std::string> TableFindings(const table::Table& table) {
  const std::string& n = table.name();
  const table::TableRemarks& r = table.remarks();
  std::vector<std::string> findings;
  // Whole records after the count stand where the 1Ah would: the damage says it.
  if (r.missingEndMark && !table.Damaged())
    findings.push_back(n + ": no 1Ah after the last record");
  // At most one of these three is reported, the gravest first; a missing 1Ah can still accompany
  // either of the last two.
  if (table.Damaged()) {
    // The sum is taken in 64 bits: a count of 10 with 2 uncounted records reports 12.
    findings.push_back(n + ": damaged: the header counts " + std::to_string(table.RecordCount()) +
                       " records, but " +
                       std::to_string(uint64_t{table.RecordCount()} + r.uncountedRecords) +
                       " whole records are there; nothing changes it until 'tqtable repair " + n +
                       "' counts them in");
  } else if (r.bytesAfterRecords != 0) {
    findings.push_back(n + ": " + std::to_string(r.bytesAfterRecords) +
                       " byte(s) after the last record the header counts (an append cut short); "
                       "the next change cuts them off");
  } else if (r.appendFlagged) {
    findings.push_back(n +
                       ": an append was cut short after its records were counted; the next "
                       "change clears its flag");
  }
  // A name that is none of the five databases has no layout to be held to, so its fields are not
  // checked.
  if (const TableLayout* layout = FindLayout(n)) {
    if (!table.structure().SameAs(StructureOf(*layout)))
      findings.push_back(n + ": its fields are not those of " + std::string(layout->fileName) +
                         ", which the front end reads at fixed offsets");
  }
  return findings;
}

}  // namespace tq::db
