/*
 * Decides whether the current directory is a product directory by looking for its known files, and
 * words the message for when it is not. One file found is enough. The message points to the
 * default product path if the configuration file lies there, and otherwise to the setup program.
 */
#include "frontend/product_folder.h"

#include <algorithm>

#include "office/configuration.h"
#include "office/product_directory.h"
#include "platform/files/dir_entry.h"

namespace tq {

namespace {

// What the product directory holds besides the databases and Tquill.CFG.
constexpr std::string_view kProductFiles[] = {"TQDATA.EXE", "Plead51.FMT", "Report.FMT"};

bool Holds(FileSystem& files, std::string_view name) {
  return files.AnyEntry(name, attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive);
}

}  // namespace

bool IsProductDirectory(FileSystem& files, std::span<const std::string_view> databases) {
  // Listings read earlier could hide files that have since come or gone.
  files.ForgetListings();
  return Holds(files, kConfigurationFileName) ||
         std::ranges::any_of(databases, [&](std::string_view n) { return Holds(files, n); }) ||
         std::ranges::any_of(kProductFiles, [&](std::string_view n) { return Holds(files, n); });
}

std::optional<std::string> KnownProductDirectory(FileSystem& files) {
  const std::string product(office::kDefaultProductPath);
  // The name is joined without a separator, so the default path must end with one. Here only the
  // configuration file counts, not a database or program file.
  if (!Holds(files, product + std::string(kConfigurationFileName))) return std::nullopt;
  return files.HostPathOf(product);
}

std::string NoProductDirectoryMessage(FileSystem& files, const std::string& folderInWords) {
  std::string message = folderInWords +
                        " is no product directory: it holds no Tquill.CFG and none of the "
                        "databases.";
  if (const std::optional<std::string> known = KnownProductDirectory(files)) {
    // Trailing slashes go, so "/office/c/TQUILL/" reads "/office/c/TQUILL", but a lone "/" stays.
    std::string host = *known;
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    message += " The product directory " + std::string(office::kDefaultProductPath) + " is " +
               host + ": run tquill51 there.";
  } else {
    message += " Run tquill51 in the product directory (tqsetup DIR makes one).";
  }
  return message;
}

}  // namespace tq
