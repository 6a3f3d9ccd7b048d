#pragma once

// A place's counts and priority by plain recursion over every path: what
// the deal's remembered counts must equal, and what remembering them saves.

#include "mahjong/Deal.h"

#include <algorithm>
#include <vector>

namespace mahjong::test {

inline float plainCount(const DealPlace& p, std::vector<DealPlace*> DealPlace::*next) {
    float sum = static_cast<float>((p.*next).size());
    for (const DealPlace* q : p.*next) sum += plainCount(*q, next);
    return sum;
}

inline float plainPriority(const DealPlace& p) {
    float value = plainCount(p, &DealPlace::above);
    const float r = plainCount(p, &DealPlace::right);
    const float l = plainCount(p, &DealPlace::left);
    if (r > 0 && l > 0) value += std::min(r, l) + 1;
    return value;
}

} // namespace mahjong::test
