#include "util/bytes.h"

#include "util/exits.h"

namespace korvalen {

void MOVS(Console& con, const uint8_t* src, uint8_t* dst, uint16_t len) {
  if (len == 0) TAPEZFFE(con, "\n\rtape:  lnth of move cannot be 0 for movsb instruction (movs)$");
  for (uint16_t i = 0; i < len; ++i) dst[i] = src[i];
}

Order CMPS(Console& con, const uint8_t* a, const uint8_t* b, uint16_t len) {
  if (len == 0) TAPEZFFE(con, "\n\rtape:  lnth of compare cannot be 0 for cmpsb instruction (cmps)$");
  for (uint16_t i = 0; i < len; ++i) {
    auto x = static_cast<int8_t>(a[i]);
    auto y = static_cast<int8_t>(b[i]);
    if (x != y) return x < y ? Order::Less : Order::Greater;
  }
  return Order::Equal;
}

void CMPR(Console& con, const uint8_t* run, uint16_t len, uint8_t ch, uint8_t& CMPRGOOD) {
  if (len == 0) TAPEZFFE(con, "\n\rtape:  lnth of cmp instruction cannot be 0 (cmpr)$");
  CMPRGOOD = 'n';
  for (uint16_t i = 0; i < len; ++i)
    if (run[i] != ch) return;
  CMPRGOOD = 'y';
}

void FILK(Console& con, uint8_t* run, uint16_t len, uint8_t ch) {
  if (len == 0) TAPEZFFE(con, "\n\rtape:  ln of mov instruction cannot be 0 (filk)$");
  for (uint16_t i = 0; i < len; ++i) run[i] = ch;
}

uint16_t XN2X(Console& con, uint16_t value, int16_t XN2XBASE, uint8_t (&XN2XWK20)[20]) {
  if (XN2XBASE < 2 || XN2XBASE > 16) TAPEZFFE(con, "tape:  desired base must be 2 - 16 (xn2x)$");
  auto base = static_cast<uint16_t>(XN2XBASE);
  uint8_t reversed[17];
  uint16_t n = 0;
  do {
    uint16_t digit = value % base;
    value /= base;
    reversed[n++] = static_cast<uint8_t>(digit < 10 ? '0' + digit : 'A' + digit - 10);
  } while (value != 0);
  if (base > 10 && n % 2 != 0) reversed[n++] = '0';
  FILK(con, XN2XWK20, sizeof XN2XWK20, 0);
  for (uint16_t i = 0; i < n; ++i) XN2XWK20[i] = reversed[n - 1 - i];
  return n;
}

void AN2H(Console& con, const uint8_t* digits, uint16_t n, uint16_t& dest) {
  if (n == 0) TAPEZFFE(con, "\r\ntape:  nbr of ascii digits cannot be 0 (an2h)$");
  if (n > 10) TAPEZFFE(con, "\r\ntape:  nbr of ascii digits cannot exceed 10 (an2h)$");
  constexpr const char* too_big = "\r\ntape:  hex equivalent number is too big for register (an2h)$";
  uint32_t value = 0;
  for (uint16_t i = 0; i < n; ++i) {
    value += digits[i] & 0x0F;
    if (value > 0xFFFF) TAPEZFFE(con, too_big);
    if (i + 1 == n) break;
    value *= 10;
    if (value > 0xFFFF) TAPEZFFE(con, too_big);
  }
  dest = static_cast<uint16_t>(value);
}

}  // namespace korvalen
