#include "plan/plan_data.h"

namespace korvalen {

const Combination* find_combination(uint8_t digit) {
  for (const auto& c : TAPEOTOF)
    if (c.CHAR == digit) return &c;
  return nullptr;
}

}  // namespace korvalen
