// A forms check that records what the menu writers hand it and, on request,
// moves the current form path when it is asked for a given form, as the real
// one does when it finds a form in another form directory.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "office/working_paths.h"
#include "wpoutput/menus.h"
#include "wpoutput/rewrites.h"

namespace tq::testing {

class FakeFormsCheck final : public FormsCheck {
 public:
  explicit FakeFormsCheck(WorkingPaths& paths) : paths_(paths) {}

  // FindForm(name) sets the current form path to `path`.
  void MoveOn(std::string name, std::string path) { moves_[std::move(name)] = std::move(path); }

  void FindForm(std::string_view fileName) override {
    found.emplace_back(fileName);
    auto it = moves_.find(std::string(fileName));
    if (it == moves_.end()) return;
    paths_.currentFormPath.fill('\0');
    std::copy(it->second.begin(), it->second.end(), paths_.currentFormPath.begin());
  }

  struct PageSeen {
    uint16_t pageNumber;
    std::vector<std::string> names;
    std::string flags;
  };
  void CheckForms(const MenuPageTable& page) override {
    PageSeen seen{page.pageNumber, {}, {}};
    for (const MenuEntry& e : page.entries) {
      const auto end = std::find(e.fileName.begin(), e.fileName.end(), '\0');
      seen.names.emplace_back(e.fileName.begin(), end);
      seen.flags += e.signatureFlag;
    }
    checked.push_back(std::move(seen));
  }

  std::vector<std::string> found;
  std::vector<PageSeen> checked;

 private:
  WorkingPaths& paths_;
  std::map<std::string, std::string> moves_;
};

}  // namespace tq::testing
