// The five databases in the fixed order of the run, wired to the real
// rewrites: attorney, courts, captions, forms (menu, then the forms report),
// signatures (pleading, then letter).
#pragma once

#include <array>

#include "frontend/run_sequence.h"

namespace tq {

std::array<DatabaseRewrite, 5> StandardRewrites();

}  // namespace tq
