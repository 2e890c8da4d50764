// The five database files as data: field lists with types, widths and
// decimals, the header and record lengths that follow from them, and the
// companion index and temporary files. Both programs use these tables: the
// front end to read records at fixed offsets, the table engine to write every
// byte of the files. Nothing here knows of either program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos_text.h"

namespace tq::db {

enum class FieldType : char { kCharacter = 'C', kNumeric = 'N' };

struct FieldLayout {
  std::string_view name;  // as stored in the descriptor, at most 10 characters
  FieldType type;
  uint8_t width;
  uint8_t decimals;
};

struct TableLayout {
  std::string_view fileName;       // "COURTS.DBF"
  std::string_view tempFileName;   // "COURTS$.DBF"
  std::string_view indexFileName;  // "COURTS.NDX", empty when the table has no index
  std::string_view keyExpression;  // "cmenu_desc", empty when the table has no index
  std::span<const FieldLayout> fields;

  constexpr size_t FieldCount() const { return fields.size(); }
  constexpr size_t HeaderLength() const { return 32 + 32 * fields.size() + 1; }
  constexpr size_t RecordLength() const {
    size_t length = 1;  // the deletion flag
    for (const FieldLayout& f : fields) length += f.width;
    return length;
  }
  // Offset of a field within a record, counted from the deletion flag.
  constexpr size_t FieldOffset(size_t index) const {
    size_t offset = 1;
    for (size_t i = 0; i < index; ++i) offset += fields[i].width;
    return offset;
  }
  // The first field of the first record: where the front end starts reading.
  constexpr size_t StartOffset() const { return HeaderLength() + 1; }
};

namespace detail {
inline constexpr FieldLayout C(std::string_view name, uint8_t width) {
  return {name, FieldType::kCharacter, width, 0};
}
inline constexpr std::array<FieldLayout, 13> kAttorneyFields = {
    C("ALINE1", 65),  C("ALINE2", 65),  C("ALINE3", 65), C("ALINE4", 65), C("ALINE5", 65),
    C("ALINE6", 65),  C("ALINE7", 65),  C("ALINE8", 65), C("ALINE9", 65), C("ALINE10", 65),
    C("ALINE11", 65), C("ALINE12", 65), C("ALINE13", 65)};
inline constexpr std::array<FieldLayout, 6> kCourtFields = {C("CMENU_DESC", 30), C("C_LINE1", 65),
                                                            C("C_LINE2", 65),    C("C_LINE3", 65),
                                                            C("C_LINE4", 65),    C("C_LINE5", 65)};
inline constexpr std::array<FieldLayout, 24> kCaptionFields = {
    C("BMENU_DESC", 30), C("BLINE1", 30),  C("BLINE2", 30),  C("BLINE3", 30),  C("BLINE4", 30),
    C("BLINE5", 30),     C("BLINE6", 30),  C("BLINE7", 30),  C("BLINE8", 30),  C("BLINE9", 30),
    C("BLINE10", 30),    C("BLINE11", 30), C("BLINE12", 30), C("BLINE13", 30), C("BLINE14", 30),
    C("BLINE15", 30),    C("BLINE16", 30), C("BLINE17", 30), C("BLINE18", 30), C("BLINE19", 30),
    C("BLINE20", 30),    C("BLINE21", 30), C("BLINE22", 30), C("BLINE23", 30)};
inline constexpr std::array<FieldLayout, 5> kFormFields = {
    FieldLayout{"FORM_NUM", FieldType::kNumeric, 6, 3}, C("FMENU_DESC", 30), C("FULL_DESC", 65),
    C("FILE_NAME", 12), C("NEED_SIG", 1)};
inline constexpr std::array<FieldLayout, 16> kSignatureFields = {
    C("SMENU_DESC", 25), C("SIG_TYPE", 1), C("SLINE1", 40),  C("SLINE2", 40),
    C("SLINE3", 40),     C("SLINE4", 40),  C("SLINE5", 40),  C("SLINE6", 40),
    C("SLINE7", 40),     C("SLINE8", 40),  C("SLINE9", 40),  C("SLINE10", 40),
    C("SLINE11", 40),    C("SLINE12", 40), C("SLINE13", 40), C("SLINE14", 40)};
}  // namespace detail

inline constexpr TableLayout kAttorney{"ATTORNEY.DBF", "ATTORNE$.DBF", "", "",
                                       detail::kAttorneyFields};
inline constexpr TableLayout kCourts{"COURTS.DBF", "COURTS$.DBF", "COURTS.NDX", "cmenu_desc",
                                     detail::kCourtFields};
inline constexpr TableLayout kCaptions{"CAPTIONS.DBF", "CAPTION$.DBF", "CAPTIONS.NDX", "BMENU_DESC",
                                       detail::kCaptionFields};
inline constexpr TableLayout kForms{"FORMS.DBF", "FORMS$.DBF", "FORMS.NDX", "form_num",
                                    detail::kFormFields};
inline constexpr TableLayout kSignatures{"SIGS.DBF", "SIGS$.DBF", "SIGS.NDX",
                                         "sig_type + smenu_desc", detail::kSignatureFields};

// In the fixed order in which the front end looks at them.
inline constexpr std::array<const TableLayout*, 5> kAllTables = {&kAttorney, &kCourts, &kCaptions,
                                                                 &kForms, &kSignatures};

// The layout whose file name is `fileName` without regard to case (a bare
// name, "Courts.dbf"), or nullptr for a file that is none of the five.
constexpr const TableLayout* FindLayout(std::string_view fileName) {
  for (const TableLayout* layout : kAllTables) {
    if (DosEqualNoCase(fileName, layout->fileName)) return layout;
  }
  return nullptr;
}

// The numbers that the front end's fixed offsets and every stored file rely on.
static_assert(kAttorney.HeaderLength() == 449 && kAttorney.RecordLength() == 846);
static_assert(kCourts.HeaderLength() == 225 && kCourts.RecordLength() == 356);
static_assert(kCaptions.HeaderLength() == 801 && kCaptions.RecordLength() == 721);
static_assert(kForms.HeaderLength() == 193 && kForms.RecordLength() == 115);
static_assert(kSignatures.HeaderLength() == 545 && kSignatures.RecordLength() == 587);
static_assert(kForms.FieldOffset(3) == 102 && kSignatures.FieldOffset(2) == 27);
static_assert(FindLayout("Sigs.DBF") == &kSignatures && FindLayout("SIGS$.DBF") == nullptr);

}  // namespace tq::db
