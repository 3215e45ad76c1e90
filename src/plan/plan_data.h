// Fixed data of the recording plan: the ten speed combinations, the banner,
// the key lines and the return tables of the screens whose builders install
// them.
#pragma once

#include <cstdint>
#include <string_view>

#include "program/program.h"

namespace korvalen {

struct Combination {
  uint8_t CHAR;
  std::string_view SHHH, SHMM;  // shorter-speed maximum, two digits each
  std::string_view LOHH, LOMM;  // longer-speed maximum
  Entry JMPF;                   // where the flow goes once it is chosen
  std::string_view CONL;        // label of the longer speed, 12 characters
  std::string_view CONS;        // label of the shorter speed
};

// Stored order is search order.
inline constexpr Combination TAPEOTOF[10] = {
    {'0', "02", "02", "04", "04", Entry::TAPEQ000, "  OPTIMAL LP", "  OPTIMAL SP"},
    {'4', "02", "00", "04", "00", Entry::TAPEQ000, " STANDARD LP", " STANDARD SP"},
    {'1', "04", "04", "06", "06", Entry::TAPEQ000, " OPTIMAL SLP", "  OPTIMAL LP"},
    {'5', "04", "00", "06", "00", Entry::TAPEQ000, "STANDARD SLP", " STANDARD LP"},
    {'2', "02", "02", "06", "06", Entry::TAPEQ000, " OPTIMAL SLP", "  OPTIMAL SP"},
    {'6', "02", "00", "06", "00", Entry::TAPEQ000, "STANDARD SLP", " STANDARD SP"},
    {'3', "00", "00", "00", "00", Entry::TAPEI000, "      LONGER", "     SHORTER"},
    {'7', "02", "03", "04", "06", Entry::TAPEQ000, "    EXACT LP", "    EXACT SP"},
    {'8', "04", "06", "06", "09", Entry::TAPEQ000, "   EXACT SLP", "    EXACT LP"},
    {'9', "02", "03", "06", "09", Entry::TAPEQ000, "   EXACT SLP", "    EXACT SP"},
};

constexpr bool combinations_well_formed() {
  for (const auto& c : TAPEOTOF)
    if (c.SHHH.size() != 2 || c.SHMM.size() != 2 || c.LOHH.size() != 2 || c.LOMM.size() != 2 ||
        c.CONL.size() != 12 || c.CONS.size() != 12)
      return false;
  return true;
}
static_assert(combinations_well_formed());

// The record with that digit, or nullptr.
const Combination* find_combination(uint8_t digit);

// Row 1 of every screen: contact address, name and release, notice.
inline constexpr std::string_view BANNER =
    "kor@korvalen.test                  korvalen 16                  free to copy/use$";
static_assert(BANNER.size() == 81);
// The release the build states (a new release fails here until the banner says it).
static_assert(BANNER.substr(35, 11) == "korvalen " KORVALEN_RELEASE);

inline constexpr const char* KEYS_RESULTS =
    "esc-exit  f6-chg recording speeds  f7-do another  f7-prev scrn  f2-start over$";
inline constexpr const char* KEYS_RESULTS_J3 = "esc-exit  f7-do another  f7-prev screen  f2-start over$";

// Screen letters to the point F7 leads back to, from screens z and a.
// clang-format off
inline constexpr ReturnRow TAPE_SCRNZ[2] = {{'j', Entry::TAPE1000}, {'z', Entry::TAPE1000}};
inline constexpr ReturnRow TAPE_SCRN123[6] = {
    {'z', Entry::TAPE1000}, {'a', Entry::TAPE5000}, {'b', Entry::TAPEE000},
    {'c', Entry::TAPEE000}, {'d', Entry::TAPEE000}, {'e', Entry::TAPEQ000},
};
// clang-format on

}  // namespace korvalen
