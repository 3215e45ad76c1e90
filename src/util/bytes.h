// Byte-run primitives and number conversions. A run is a start and an explicit
// length of at least 1; a zero length is a caller's error and ends the program.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace korvalen {

enum class Order { Less, Equal, Greater };

void MOVS(Console& con, const uint8_t* src, uint8_t* dst, uint16_t len);
Order CMPS(Console& con, const uint8_t* a, const uint8_t* b, uint16_t len);
// CMPRGOOD := 'y' when every byte of the run equals ch, else 'n'.
void CMPR(Console& con, const uint8_t* run, uint16_t len, uint8_t ch, uint8_t& CMPRGOOD);
void FILK(Console& con, uint8_t* run, uint16_t len, uint8_t ch);

// value in base XN2XBASE (2..16) into XN2XWK20, most significant first, NUL
// after; returns the digit count. Above base 10 the count is made even.
uint16_t XN2X(Console& con, uint16_t value, int16_t XN2XBASE, uint8_t (&XN2XWK20)[20]);
// n ASCII digits (1..10) into dest; each byte counts as its low four bits.
void AN2H(Console& con, const uint8_t* digits, uint16_t n, uint16_t& dest);

// A text's characters as the bytes the primitives take.
inline const uint8_t* bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace korvalen
