// The engine's results are the file system's: a value, or the Status that
// says why there is none. Messages name the file and what is wrong with it,
// ready to show to the user.
#pragma once

#include "platform/status.h"

namespace tq::table {

using tq::Result;

}  // namespace tq::table
