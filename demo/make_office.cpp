// Writes the demo office: the five databases with the sample records of
// demo/data/*.csv (laid out byte for byte from database/layouts.h), the form
// documents of demo/forms as WordPerfect 5.1 documents, and a Tquill.CFG
// whose paths point into the office's own drive C:.
//
//   make_office DRIVE_C DATA_DIR FORMS_DIR TEMPLATE [--no-tables]
//
// DRIVE_C is the host folder of drive C:; the product directory is
// DRIVE_C/TQUILL. TEMPLATE is an installed WordPerfect 5.1 document whose
// 76-byte file prefix the form documents start with. With --no-tables the
// databases are left to tqtable.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/dos_text.h"

#include "database/layouts.h"

namespace fs = std::filesystem;

namespace {

// Ends the whole program, so callers need no error path of their own. Files written before the
// failure stay on disk.
[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "make_office: " << message << '\n';
  std::exit(1);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + path.string());
}

// RFC 4180 rows: fields separated by commas, quoted fields may hold commas and
// doubled quotes.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  // `any` tells a blank line, which gives no row, from a line holding only "", which gives a row
  // with one empty field.
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes, two quotes stand for one: "a ""b""" becomes a "b". The extra ++i steps over
      // the second, which would otherwise close the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      // A CR LF pair is taken as one line end, and a CR alone ends a row too.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (any || !field.empty()) {
        row.push_back(field);
        rows.push_back(row);
      }
      row.clear();
      field.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  // The last row counts even when the text does not end with a line break.
  if (any || !field.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

std::string Upper(std::string s) {
  return tq::DosUpper(s);
}

// Low byte first, as the table header wants it: 353 (161h) is stored as 61h 01h. The string must
// already reach past `at` + 1, since nothing here makes it longer.
void PutU16(std::string& s, size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& s, size_t at, unsigned long v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Gives exactly field.width bytes, which keeps every record at the same length. Numbers go to the
// right and text to the left: "12.5" in a field of width 6 with 2 decimals becomes " 12.50". An
// empty number stays blank and does not become 0.
std::string FieldValue(const tq::db::FieldLayout& field, const std::string& value,
                       const std::string& where) {
  std::string out;
  if (field.type == tq::db::FieldType::kNumeric) {
    if (!value.empty()) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%*.*f", field.width, field.decimals,
                    std::strtod(value.c_str(), nullptr));
      out = buffer;
    }
    // The width given to snprintf is only a minimum, so a long number comes out longer than its
    // field. It must be caught here, as the subtraction below would wrap around.
    if (out.size() > field.width) Fail(where + ": number too wide for " + std::string(field.name));
    out.insert(0, field.width - out.size(), ' ');
    return out;
  }
  for (unsigned char c : value) {
    if (c >= 0x80) Fail(where + ": keep the sample data ASCII");
  }
  if (value.size() > field.width) {
    Fail(where + ": \"" + value + "\" is longer than " + std::to_string(field.width) + " for " +
         std::string(field.name));
  }
  out = value;
  out.resize(field.width, ' ');
  return out;
}

// One dBASE III table: header, descriptors, 0Dh, records, 1Ah.
std::string BuildTable(const tq::db::TableLayout& layout, const fs::path& csv) {
  const auto rows = ParseCsv(ReadFile(csv));
  if (rows.empty()) Fail(csv.string() + " has no header row");
  // Maps each header name, in capitals, to its position, so the CSV may have its columns in any
  // order.
  std::map<std::string, size_t> column;
  for (size_t i = 0; i < rows[0].size(); ++i) column[Upper(rows[0][i])] = i;
  // A misspelt column stops the build here; otherwise its field would quietly come out blank in
  // every record.
  for (const auto& [name, index] : column) {
    bool known = false;
    for (const auto& f : layout.fields) known = known || f.name == name;
    if (!known) Fail(csv.string() + ": no field " + name + " in " + std::string(layout.fileName));
  }

  // Filled with zeros, so the header bytes that are not set below are 0.
  std::string file(layout.HeaderLength(), '\0');
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  file[0] = 0x03;
  // tm_year counts from 1900, so 2024 is stored as 124; tm_mon counts from 0, hence the + 1 for
  // the month.
  file[1] = static_cast<char>(local.tm_year);
  file[2] = static_cast<char>(local.tm_mon + 1);
  file[3] = static_cast<char>(local.tm_mday);
  // The first CSV row holds the names and is not a record.
  PutU32(file, 4, rows.size() - 1);
  PutU16(file, 8, static_cast<unsigned>(layout.HeaderLength()));
  PutU16(file, 10, static_cast<unsigned>(layout.RecordLength()));
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    const auto& f = layout.fields[i];
    // Descriptors are 32 bytes each and follow the 32 fixed bytes, so the third field (i = 2)
    // starts at 96. Its name has the 11 bytes before the type, and the zeros already there end it.
    const size_t at = 32 + 32 * i;
    file.replace(at, f.name.size(), f.name);
    file[at + 11] = static_cast<char>(f.type);
    file[at + 16] = static_cast<char>(f.width);
    file[at + 17] = static_cast<char>(f.decimals);
  }
  file[layout.HeaderLength() - 1] = 0x0D;

  for (size_t r = 1; r < rows.size(); ++r) {
    // The leading space is the deletion flag of a live record; it takes one byte ahead of the
    // fields.
    std::string record = " ";
    for (const auto& f : layout.fields) {
      const auto it = column.find(std::string(f.name));
      // A field without a column, or a row that ends early, gives an empty value and so a blank
      // field.
      const std::string value =
          it != column.end() && it->second < rows[r].size() ? rows[r][it->second] : "";
      record += FieldValue(f, value, csv.filename().string() + " row " + std::to_string(r));
    }
    file += record;
  }
  file += '\x1A';
  return file;
}

// A WordPerfect 5.1 document: the template's file prefix, then the text with
// each line ended by a hard return (0Ah).
std::string BuildDocument(const std::string& prefix, const std::string& text) {
  std::string document = prefix;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) Fail("keep the form texts ASCII");
    document += c;  // '\n' is the hard return
  }
  return document;
}

std::string Configuration(const std::vector<std::string>& paths) {
  // Eleven slots of 45 bytes make the 495. Slot k starts at 45 * k, so the fourth path (k = 3)
  // lies at 135. Slots without a path stay zero, and a path of the full 45 bytes has no zero after
  // it.
  std::string bytes(495, '\0');
  for (size_t k = 0; k < paths.size() && k < 11; ++k) {
    if (paths[k].size() > 45) Fail("path too long: " + paths[k]);
    bytes.replace(45 * k, paths[k].size(), paths[k]);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: make_office DRIVE_C DATA_DIR FORMS_DIR TEMPLATE [--no-tables]\n";
    return 2;
  }
  const fs::path driveC = argv[1], data = argv[2], forms = argv[3], templateFile = argv[4];
  // The option is recognised only as the fifth argument, after the four paths.
  const bool tables = !(argc > 5 && std::string(argv[5]) == "--no-tables");
  const fs::path product = driveC / "TQUILL";
  fs::create_directories(product);
  fs::create_directories(driveC / "WP51" / "MACROS");

  if (tables) {
    const std::pair<const tq::db::TableLayout*, const char*> sources[] = {
        {&tq::db::kAttorney, "attorney.csv"},
        {&tq::db::kCourts, "courts.csv"},
        {&tq::db::kCaptions, "captions.csv"},
        {&tq::db::kForms, "forms.csv"},
        {&tq::db::kSignatures, "sigs.csv"}};
    for (const auto& [layout, csv] : sources) {
      WriteFile(product / std::string(layout->fileName), BuildTable(*layout, data / csv));
    }
  }

  // A shorter file gives fewer than 76 bytes, which the size test below catches. In the literal
  // the \xFF escape ends by itself, since W is no hex digit.
  const std::string prefix = ReadFile(templateFile).substr(0, 76);
  if (prefix.size() != 76 || prefix.compare(0, 4, "\xFFWPC") != 0) {
    Fail(templateFile.string() + " is not a WordPerfect document");
  }
  // The folders below FORMS_DIR are repeated on drive C:, so a text's place there decides the DOS
  // path of its document. Files that do not end in .txt are passed over.
  for (const auto& entry : fs::recursive_directory_iterator(forms)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
    const fs::path relative = fs::relative(entry.path(), forms);
    fs::path target = driveC / relative;
    target.replace_extension();  // COMPLAIN.WP.txt -> COMPLAIN.WP
    fs::create_directories(target.parent_path());
    WriteFile(target, BuildDocument(prefix, ReadFile(entry.path())));
  }

  // The four paths fill the first four slots, and their order decides which slot each one gets.
  // The other seven stay zero.
  WriteFile(product / "Tquill.CFG", Configuration({"C:\\WP51\\MACROS\\", "C:\\TQUILL\\",
                                                   "C:\\FORMS\\", "C:\\FORMS\\LETTERS\\"}));
  return 0;
}
