// The help texts of tqtable.
#pragma once

#include <string>

namespace tq::tqtable {

std::string Usage();
// The help of one command, or "" for an unknown one.
std::string CommandHelp(const std::string& command);

}  // namespace tq::tqtable
