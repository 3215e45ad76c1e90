// Key classes: two 256-entry tables per screen (one by character, one by scan
// code for keys without a character), and the storable-character table. The
// routes from classes to routines are the flow's (flow/wiring.h).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "program/program.h"

namespace korvalen {

using ClassTable = std::array<uint8_t, 256>;

// The class of the keys that submit a screen's input (Enter on screens b, c
// and d, a digit on screen a, 1 or 2 on screen z), routed to GENE_EX_RETF.
constexpr uint8_t SubmitClass = '4';

constexpr ClassTable class_table(std::initializer_list<std::pair<int, char>> entries) {
  ClassTable t{};
  for (auto [index, cls] : entries) t[static_cast<size_t>(index)] = static_cast<uint8_t>(cls);
  return t;
}

constexpr ClassTable digits_as(char cls, std::initializer_list<std::pair<int, char>> more) {
  ClassTable t = class_table(more);
  for (int d = '0'; d <= '9'; ++d) t[static_cast<size_t>(d)] = static_cast<uint8_t>(cls);
  return t;
}

namespace scan {
constexpr int Esc = 1, Row1 = 2, Row3 = 4, Tab = 15, F1 = 59, F2 = 60, F6 = 64, F7 = 65, PgUp = 73, PgDn = 81,
              Del = 83;
}

inline constexpr ClassTable TAPEA_CHARCLASS = digits_as('4', {{27, '1'}});
inline constexpr ClassTable TAPEA_SCANCLASS =
    class_table({{scan::F1, '3'}, {scan::F2, '7'}, {scan::F7, '0'}, {scan::Del, '2'}});
inline constexpr ClassTable TAPEZ_CHARCLASS = class_table({{27, '1'}, {'1', '4'}, {'2', '4'}});
inline constexpr ClassTable TAPEZ_SCANCLASS =
    class_table({{scan::F1, '3'}, {scan::F2, '7'}, {scan::F7, '0'}, {scan::Del, '2'}});
inline constexpr ClassTable TAPEB_CHARCLASS = digits_as('0', {{8, '2'}, {9, '3'}, {13, '4'}, {27, '1'}});
inline constexpr ClassTable TAPEB_SCANCLASS =
    class_table({{scan::Tab, '1'}, {scan::F2, '7'}, {scan::F6, '3'}, {scan::F7, '0'}, {scan::Del, '2'}});
inline constexpr ClassTable TAPEE_CHARCLASS = class_table({{27, '1'}});
inline constexpr ClassTable TAPEE_SCANCLASS =
    class_table({{scan::F2, '7'}, {scan::F6, '3'}, {scan::F7, '0'}});

// '1' for a character that the key reader stores into the current field.
constexpr ClassTable storable_table() {
  ClassTable t{};
  for (auto& e : t) e = '1';
  for (int c : {1, 8, 9, 13, 32}) t[static_cast<size_t>(c)] = '0';
  return t;
}
inline constexpr ClassTable TAPE_STORABLE = storable_table();

inline bool storable(uint16_t key) {
  const uint8_t ch = key & 0xFF;
  return ch != 0 && TAPE_STORABLE[ch] == '1';
}

}  // namespace korvalen
