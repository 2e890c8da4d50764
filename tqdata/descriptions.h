// The five databases of tqdata as data, one small file each, and the main
// menu's order of them.
#pragma once

#include "tqdata/database_description.h"

namespace tq::tqdata {

const DatabaseDescription& AttorneyDescription();
const DatabaseDescription& CourtsDescription();
const DatabaseDescription& CaptionsDescription();
const DatabaseDescription& FormsDescription();
const DatabaseDescription& SignaturesDescription();

// Shared pieces of the descriptions.
namespace screens {
inline constexpr char kDV = entry::box::kDoubleVertical;
inline constexpr char kSV = entry::box::kSingleVertical;
inline constexpr uint8_t kWN = entry::colour::kWN;
inline constexpr uint8_t kNW = entry::colour::kNW;

// A numbered line of pleading paper's margin: `number` right-aligned to end
// in column `numberEnd` of a margin `width` columns wide, from column 0.
std::string MarginText(int number, int numberEnd, int width);
// A database menu framed from (6, 20) to (16, 56) with its title in the top
// edge, the three items at column 28 and the choice prompt in the bottom edge.
DatabaseMenu StandardMenu(const std::string& title, int sideLines, const std::string& finished);
// The text of the first field (a menu description) counts as blank.
bool DescriptionBlank(const RecordValues& values);
// The message when a description is left blank.
inline constexpr const char* kDescriptionRequired =
    "You must enter a description of this item.  Your description will appear on your "
    "WordPerfect menus.";
inline constexpr const char* kBlankKey = "Cannot add record with a blank key field.";
inline constexpr const char* kDuplicateKey =
    "DUPLICATE KEY encountered.  Record cannot be appended.";
inline constexpr const char* kRemoveAny = "Removing any *DELETED* records... Resorting file...";
}  // namespace screens

}  // namespace tq::tqdata
