/*
 * Holds the texts a user reads on asking for help or on getting the command line wrong. Usage
 * lists the commands, CommandHelp gives the details of one. When help is asked for, main prints
 * them to standard output with status 0; on misuse, main and the commands send the same texts to
 * standard error. They restate rules that the commands enforce themselves, such as the number of
 * arguments, so a change on one side needs the same change on the other.
 */
#include "tqtable/help.h"

namespace tq::tqtable {

// main also prints this straight after its own message about a refused option or an unknown
// command, so that message must end its line first.
std::string Usage() {
  return "Usage: tqtable COMMAND [ARGUMENTS]\n"
         "Maintain the dBASE III tables (.DBF) and indexes (.NDX) of the data-entry\n"
         "program.\n"
         "\n"
         "Commands:\n"
         "  create DIR                          make the five empty databases in DIR\n"
         "  dump FILE.DBF [--index FILE.NDX]    write the records as CSV\n"
         "  import FILE.DBF [--index FILE.NDX]  append CSV rows read from standard input\n"
         "  check FILE.DBF [FILE.NDX]           tell whether table and index are sound\n"
         "  reindex FILE.DBF FILE.NDX KEY       build the index anew from KEY\n"
         "  pack FILE.DBF [FILE.NDX KEY]        drop marked records, sort, rebuild index\n"
         "  repair FILE.DBF [--yes]             count records a damaged header left out\n"
         "\n"
         "Options:\n"
         "  -h, --help     this text; after a command, the details of that command\n"
         "  --version      the program's version\n"
         "\n"
         "Run 'tqtable COMMAND --help' for the details of a command.\n"
         "Exit status: 0 done, 1 failed (check: not sound), 2 wrong usage.\n"
         "\n"
         "Example:\n"
         "  tqtable import /office/c/TQUILL/COURTS.DBF < courts.csv\n";
}

// main looks a text up here before it loads the drive map, so the help can be read even when the
// map file cannot be used. The word must match exactly: "Dump" finds nothing.
std::string CommandHelp(const std::string& command) {
  // RunCreate keeps the promise about existing databases by looking for every table before it
  // makes the first: one that is found stops it with status 1.
  if (command == "create")
    return "Usage: tqtable create DIR\n"
           "Create the five empty databases in DIR (made if missing): ATTORNEY.DBF,\n"
           "COURTS.DBF, CAPTIONS.DBF, FORMS.DBF and SIGS.DBF, their empty indexes and\n"
           "their empty temporary files. Existing databases are never overwritten.\n";
  // ParseTableArgs shows this text, by way of the command name that RunDump hands it.
  if (command == "dump")
    return "Usage: tqtable dump FILE.DBF [--index FILE.NDX]\n"
           "Write the records of FILE.DBF to standard output as CSV (UTF-8): a header row\n"
           "of \"_DELETED\" and the field names, then one row per record, \"*\" in the first\n"
           "column for a record marked for deletion, fields without their padding.\n"
           "Physical order, or the order of FILE.NDX. An index that disagrees with its\n"
           "table is not used as it stands: the right order is built in memory.\n";
  // The row numbers in messages agree because CsvReader counts the header as row 0 and ImportInto
  // starts at 1 after it. Blank lines are counted by both, though not added: after a header and
  // one blank line, the first data row is row 2.
  if (command == "import")
    return "Usage: tqtable import FILE.DBF [--index FILE.NDX] < ROWS.CSV\n"
           "Append the rows of a UTF-8 CSV file whose header row names fields of FILE.DBF\n"
           "(in any order and case; fields left out are blank). A \"_DELETED\" column is\n"
           "allowed; rows marked \"*\" there are not added. Every row is checked first: if\n"
           "any row does not fit the field types and widths, the message names the row\n"
           "(counted from 1 after the header) and the field, and nothing is written.\n"
           "In the five databases a row is also refused when its key stands already in\n"
           "the table or in an earlier row (a court's or caption's description, a form's\n"
           "number, a signature's type and name), and when NEED_SIG is not P, L or N or\n"
           "SIG_TYPE not P or L. All rows go in or none: the table is replaced by a\n"
           "checked copy that holds them (written as COURTS$.NEW for COURTS.DBF). The\n"
           "records typed in tqdata that wait in COURTS$.DBF are added first, there.\n"
           "The index is kept current: FILE.NDX, or the index of\n"
           "one of the five databases (COURTS.NDX for COURTS.DBF) when none is given.\n";
  // The index is a plain second word here and in pack, where dump and import want --index before
  // it.
  if (command == "check")
    return "Usage: tqtable check FILE.DBF [FILE.NDX]\n"
           "Check the table (header against file size, record length against the fields,\n"
           "the 1Ah end mark, the fields of one of the five databases) and the index (its\n"
           "tree, and that it holds exactly the table's keys in order). Exit status 0 only\n"
           "when both are sound. tquill51 reads a database only when its table is sound,\n"
           "and says what this check says when it is not.\n";
  // The expression must reach RunReindex as one argument, hence the quotation marks in the
  // example: without them the shell passes FILE.DBF, FILE.NDX, sig_type, + and smenu_desc, five
  // arguments instead of three, and the command ends with status 2.
  if (command == "reindex")
    return "Usage: tqtable reindex FILE.DBF FILE.NDX KEY-EXPRESSION\n"
           "Build FILE.NDX anew from the records of FILE.DBF. KEY-EXPRESSION is a field\n"
           "or character fields joined with \"+\" (\"sig_type + smenu_desc\").\n";
  // The index and its key come together or not at all: RunPack takes one argument or three, and
  // two bring up this text.
  if (command == "pack")
    return "Usage: tqtable pack FILE.DBF [FILE.NDX KEY-EXPRESSION]\n"
           "Remove the records marked for deletion and write the others in index order.\n"
           "The copy is written to the temporary file, flushed and checked before it\n"
           "replaces the table; then the index is rebuilt. Without FILE.NDX, one of the\n"
           "five databases uses its own index; another table keeps its physical order.\n"
           "The removed records are first appended to TQARCHIV/COURTS.CSV (for\n"
           "COURTS.DBF) beside the table, with the time of removal, in the form import\n"
           "reads; the pack stops when that archive cannot be written.\n";
  // main lets --yes through for any command, but ParseTableArgs does not know it: "dump COURTS.DBF
  // --yes" ends with the help of dump and status 2.
  if (command == "repair")
    return "Usage: tqtable repair FILE.DBF [--index FILE.NDX] [--yes]\n"
           "Mend a table whose header counts fewer records than the file holds whole (a\n"
           "damaged header, or a program that stopped before it wrote its count). Such a\n"
           "table is read under its count, and every command that writes, and tqdata,\n"
           "refuses it. Repair shows what it will do (the count it sets, the records it\n"
           "keeps, the bytes of a record cut short it drops, the index it rebuilds) and\n"
           "does it after a yes on standard input, or at once with --yes. The file as it\n"
           "was is kept as FILE.BAK. The index is FILE.NDX, or that of one of the five\n"
           "databases.\n";
  // main takes the empty text as a sign to go on: "tqtable foo --help" then passes the drive map
  // and reaches the unknown command message.
  return "";
}

}  // namespace tq::tqtable
