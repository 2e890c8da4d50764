// What `tqdata --help` prints.
#pragma once

#include <string_view>

namespace tq::tqdata {

extern const std::string_view kUsage;

}  // namespace tq::tqdata
