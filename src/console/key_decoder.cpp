// Terminal byte stream -> BIOS-style key codes.
//
// Everything that is not a plain byte is collected in buf_ and re-parsed from
// the start after each new byte; buf_ never holds more than kMaxSequence + 1
// bytes, so that stays cheap. A parse either waits for more, or yields one key
// for a prefix of buf_; whatever follows that prefix is fed again as fresh
// input. Every key therefore consumes at least one byte.
#include "console/key_decoder.h"

#include <array>
#include <string_view>

#include "console/cp437.h"

namespace korvalen {
namespace {

constexpr uint8_t kEsc = 0x1B;
// Longest escape sequence kept; anything longer is cut short as one Unknown.
constexpr std::size_t kMaxSequence = 32;
constexpr uint8_t kDel = 0x7F;
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

constexpr uint16_t kUnknown = keys::Unknown;
constexpr uint16_t kF4 = 0x3E00;
constexpr uint16_t kF11 = 0x8500;
constexpr uint16_t kF12 = 0x8600;
constexpr uint16_t kHome = 0x4700;
constexpr uint16_t kEnd = 0x4F00;
constexpr uint16_t kInsert = 0x5200;
constexpr uint16_t kUp = 0x4800;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00;
constexpr uint16_t kAltO = 0x1800;

// The terminfo key capabilities and the keys they stand for.
struct TerminfoKey {
  const char* cap;
  uint16_t key;
};
constexpr TerminfoKey kTerminfoKeys[] = {
    {"kf1", keys::F1},   {"kf2", keys::F2},   {"kf3", keys::F3},    {"kf4", kF4},
    {"kf5", 0x3F00},     {"kf6", keys::F6},   {"kf7", keys::F7},    {"kf8", 0x4200},
    {"kf9", 0x4300},     {"kf10", 0x4400},    {"kdch1", keys::Del}, {"kcbt", keys::ShiftTab},
    {"kpp", keys::PgUp}, {"knp", keys::PgDn}, {"khome", kHome},     {"kend", kEnd},
    {"kich1", kInsert},  {"kcuu1", kUp},      {"kcud1", kDown},     {"kcub1", kLeft},
    {"kcuf1", kRight},
};

// Scan codes of the letters a..z on a US keyboard.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Scan codes of the printable ASCII characters, indexed by c - 0x20.
constexpr std::array<uint8_t, 95> kPrintableScan = [] {
  std::array<uint8_t, 95> t{};
  auto on_key = [&t](std::string_view chars, uint8_t scan) {
    for (char c : chars) t[static_cast<uint8_t>(c) - 0x20] = scan;
  };
  on_key(" ", 0x39);
  on_key("1!", 0x02);
  on_key("2@", 0x03);
  on_key("3#", 0x04);
  on_key("4$", 0x05);
  on_key("5%", 0x06);
  on_key("6^", 0x07);
  on_key("7&", 0x08);
  on_key("8*", 0x09);
  on_key("9(", 0x0A);
  on_key("0)", 0x0B);
  on_key("-_", 0x0C);
  on_key("=+", 0x0D);
  on_key("[{", 0x1A);
  on_key("]}", 0x1B);
  on_key(";:", 0x27);
  on_key("'\"", 0x28);
  on_key("`~", 0x29);
  on_key("\\|", 0x2B);
  on_key(",<", 0x33);
  on_key(".>", 0x34);
  on_key("/?", 0x35);
  for (int i = 0; i < 26; ++i) {
    t['a' + i - 0x20] = kLetterScan[i];
    t['A' + i - 0x20] = kLetterScan[i];
  }
  return t;
}();

constexpr uint16_t make_key(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }
constexpr bool in_range(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }
constexpr bool is_letter(uint8_t b) { return in_range(b, 'a', 'z') || in_range(b, 'A', 'Z'); }
constexpr uint8_t letter_scan(uint8_t b) { return kLetterScan[(b | 0x20) - 'a']; }

struct Step {
  enum Kind { Wait, Key, Paste } kind = Wait;
  uint16_t key = 0;
  std::size_t used = 0;  // bytes consumed; the rest is fed again
};
constexpr Step wait() { return {}; }
constexpr Step key(uint16_t k, std::size_t used) { return {Step::Key, k, used}; }
// On timeout an unfinished sequence resolves to `k` for all of it.
constexpr Step wait_or(bool final, uint16_t k, std::size_t used) { return final ? key(k, used) : wait(); }

// ESC O <final>: xterm-style function keys, cursor keys in application mode
// and the application keypad.
uint16_t ss3_key(uint8_t f) {
  // clang-format off
  switch (f) {
    case 'P': return keys::F1;
    case 'Q': return keys::F2;
    case 'R': return keys::F3;
    case 'S': return kF4;
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'p': return 0x5230;
    case 'q': return 0x4F31;
    case 'r': return 0x5032;
    case 's': return keys::Keypad3;
    case 't': return 0x4B34;
    case 'u': return 0x4C35;
    case 'v': return 0x4D36;
    case 'w': return 0x4737;
    case 'x': return 0x4838;
    case 'y': return keys::Keypad9;
    case 'n': return 0x532E;
    case 'j': return 0x372A;
    case 'k': return 0x4E2B;
    case 'm': return 0x4A2D;
    case 'o': return 0xE02F;
    case 'M': return 0xE00D;
    case 'X': return 0x0D3D;
    case 'l': return 0x332C;
    default: return kUnknown;
  }
  // clang-format on
}

// ESC [ <n> ~ (vt220 style, as sent by xterm, the screen multiplexers, the
// Linux console and rxvt).
uint16_t tilde_key(int n) {
  // clang-format off
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kInsert;
    case 3: return keys::Del;
    case 4: case 8: return kEnd;
    case 5: return keys::PgUp;
    case 6: return keys::PgDn;
    case 11: case 12: case 13: case 14: case 15:
      return static_cast<uint16_t>(keys::F1 + ((n - 11) << 8));
    case 17: case 18: case 19: case 20: case 21:
      return static_cast<uint16_t>(keys::F6 + ((n - 17) << 8));
    case 23: return kF11;
    case 24: return kF12;
    default: return kUnknown;
  }
  // clang-format on
}

// A complete CSI: `body` is what lies between "ESC [" and the final byte.
// Anything with parameters other than a single number (modifiers, private
// markers, intermediates) has no code.
uint16_t csi_key(std::string_view body, uint8_t f) {
  if (body.empty()) {
    // clang-format off
    switch (f) {
      case 'A': return kUp;
      case 'B': return kDown;
      case 'C': return kRight;
      case 'D': return kLeft;
      case 'H': return kHome;
      case 'F': return kEnd;
      case 'Z': return keys::ShiftTab;
      default: return kUnknown;
    }
    // clang-format on
  }
  if (f != '~' || body.size() > 3) return kUnknown;
  int n = 0;
  for (char c : body) {
    if (!in_range(static_cast<uint8_t>(c), '0', '9')) return kUnknown;
    n = n * 10 + (c - '0');
  }
  return tilde_key(n);
}

Step parse_csi(std::string_view s, bool final) {
  const std::size_t n = s.size();
  if (n == 2) return wait_or(final, kUnknown, 2);  // Alt-[
  if (s[2] == '[') {                               // Linux console F1..F5: ESC [ [ A..E
    if (n == 3) return wait_or(final, kUnknown, 3);
    const uint8_t f = static_cast<uint8_t>(s[3]);
    if (in_range(f, 'A', 'E')) return key(static_cast<uint16_t>(keys::F1 + ((f - 'A') << 8)), 4);
    return key(kUnknown, in_range(f, 0x20, 0x7E) ? 4 : 3);
  }
  if (s[2] == 'M') {  // X10 mouse report: three raw bytes of any value follow
    return n < 6 ? wait_or(final, kUnknown, n) : key(kUnknown, 6);
  }
  // Parameter bytes 0x30-0x3F, then intermediates 0x20-0x2F; the order is
  // not enforced, the sequence ends at the final byte either way.
  std::size_t i = 2;
  while (i < n && in_range(static_cast<uint8_t>(s[i]), 0x20, 0x3F)) ++i;
  if (i == n) return wait_or(final, kUnknown, n);
  const uint8_t f = static_cast<uint8_t>(s[i]);
  // A control or non-ASCII byte cannot be part of the sequence: what came
  // before it is one Unknown and the byte starts afresh.
  if (!in_range(f, 0x40, 0x7E)) return key(kUnknown, i);
  if (s.substr(0, i + 1) == kPasteStart) return {Step::Paste, 0, i + 1};
  return key(csi_key(s.substr(2, i - 2), f), i + 1);
}

Step parse_ss3(std::string_view s, bool final) {
  const std::size_t n = s.size();
  if (n == 2) return wait_or(final, kAltO, 2);
  // Some terminals put a modifier between ESC O and the final (ESC O 2 P).
  std::size_t i = 2;
  while (i < n && in_range(static_cast<uint8_t>(s[i]), 0x30, 0x3F)) ++i;
  if (i == n) return wait_or(final, kUnknown, n);
  const uint8_t f = static_cast<uint8_t>(s[i]);
  if (!in_range(f, 0x40, 0x7E)) return i == 2 ? key(kAltO, 2) : key(kUnknown, i);
  return key(i == 2 ? ss3_key(f) : kUnknown, i + 1);
}

// s[0] is ESC.
Step parse_escape(std::string_view s, bool final) {
  if (s.size() == 1) return wait_or(final, keys::Esc, 1);
  const uint8_t c = static_cast<uint8_t>(s[1]);
  if (c == kEsc) return key(keys::Esc, 1);  // the second ESC starts afresh
  if (c == '[') return parse_csi(s, final);
  if (c == 'O') return parse_ss3(s, final);
  if (is_letter(c)) return key(make_key(letter_scan(c), 0), 2);  // Alt-letter
  return key(kUnknown, 2);
}

constexpr bool is_utf8_lead(uint8_t b) { return in_range(b, 0xC2, 0xF4); }

// s[0] is a UTF-8 lead byte. A byte that does not fit ends the sequence: the
// bytes before it are one Unknown and it is fed again.
Step parse_utf8(std::string_view s, bool final) {
  const uint8_t lead = static_cast<uint8_t>(s[0]);
  const std::size_t len = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t cp = lead & (lead < 0xE0 ? 0x1F : lead < 0xF0 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < s.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    uint8_t lo = 0x80, hi = 0xBF;
    if (i == 1) {  // rule out overlong forms, surrogates and > U+10FFFF
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    }
    if (!in_range(b, lo, hi)) return key(kUnknown, i);
    cp = cp << 6 | (b & 0x3F);
  }
  if (s.size() < len) return wait_or(final, kUnknown, s.size());
  const int byte = cp437_from_unicode(cp);
  return key(byte >= 0x80 ? make_key(0, static_cast<uint8_t>(byte)) : kUnknown, len);
}

}  // namespace

uint16_t key_for_char(uint8_t c) {
  // clang-format off
  switch (c) {
    case 0x00: return 0x0300;
    case 0x08: return keys::Backspace;
    case 0x09: return keys::Tab;
    case 0x0D: return keys::Enter;
    case 0x1B: return keys::Esc;
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    case 0x7F: return keys::Backspace;
    default: break;
  }
  // clang-format on
  if (c < 0x1B) return make_key(kLetterScan[c - 1], c);  // Ctrl-letter
  if (c < 0x7F) return make_key(kPrintableScan[c - 0x20], c);
  return make_key(0, c);
}

bool KeyDecoder::add_sequence(const std::string& bytes, uint16_t key) {
  if (bytes.size() == 1 && static_cast<uint8_t>(bytes[0]) == kDel) {
    del_key_ = key;
    return true;
  }
  if (bytes.size() < 2 || bytes.size() > kMaxSequence || static_cast<uint8_t>(bytes[0]) != kEsc) return false;
  if (kPasteStart.starts_with(bytes)) return false;
  if (bytes.size() == 3 && bytes[1] == 'O' && in_range(static_cast<uint8_t>(bytes[2]), 'p', 'y'))
    return false;
  for (auto& [seq, k] : extra_) {
    if (seq == bytes) {
      k = key;
      return true;
    }
  }
  extra_.emplace_back(bytes, key);
  return true;
}

void KeyDecoder::learn_terminfo(const std::function<const char*(const char*)>& lookup) {
  for (const TerminfoKey& c : kTerminfoKeys) {
    const char* s = lookup(c.cap);
    if (s != nullptr) add_sequence(s, c.key);
  }
}

void KeyDecoder::add(uint8_t byte) {
  if (in_paste_) {
    add_to_paste(byte);
    return;
  }
  if (skipping_) {
    if (in_range(byte, 0x20, 0x3F)) return;
    skipping_ = false;
    if (in_range(byte, 0x40, 0x7E)) return;  // the overlong sequence's final byte
  }
  if (buf_.empty()) {
    if (byte == kEsc || is_utf8_lead(byte)) {
      buf_.push_back(static_cast<char>(byte));
    } else if (byte == kDel) {
      emit(del_key_);
    } else if (byte < 0x80) {
      emit(key_for_char(byte));
    } else {
      emit(kUnknown);  // stray continuation or invalid lead
    }
    return;
  }
  buf_.push_back(static_cast<char>(byte));
  step(false);
}

void KeyDecoder::step(bool final) {
  const std::string_view s = buf_;
  Step r;
  bool matched = false;
  if (static_cast<uint8_t>(s[0]) == kEsc && !extra_.empty()) {
    // Learnt sequences first: wait while buf_ may still grow into one, else
    // take the longest one buf_ starts with.
    std::size_t best = 0;
    bool longer = false;
    for (const auto& [seq, k] : extra_) {
      if (seq.size() > s.size()) {
        longer = longer || seq.compare(0, s.size(), s) == 0;
      } else if (seq.size() > best && s.substr(0, seq.size()) == seq) {
        best = seq.size();
        r = key(k, best);
      }
    }
    if (longer && !final) return;
    matched = best > 0;
  }
  if (!matched) r = static_cast<uint8_t>(s[0]) == kEsc ? parse_escape(s, final) : parse_utf8(s, final);

  if (r.kind == Step::Wait) {
    if (buf_.size() > kMaxSequence) {
      // Only a parameter list grows this long; drop the rest of it.
      emit(kUnknown);
      buf_.clear();
      skipping_ = true;
    }
    return;
  }
  const std::string rest = buf_.substr(r.used);
  buf_.clear();
  if (r.kind == Step::Paste) {
    in_paste_ = true;
    paste_match_ = 0;
  } else {
    emit(r.key);
  }
  for (char c : rest) add(static_cast<uint8_t>(c));
}

void KeyDecoder::add_to_paste(uint8_t byte) {
  // The end marker's only ESC is its first byte, so a mismatch restarts the
  // match at 0, or at 1 when the mismatching byte is itself an ESC. Nothing
  // of the paste is kept, so a paste of any length is one key.
  if (byte == static_cast<uint8_t>(kPasteEnd[paste_match_]))
    ++paste_match_;
  else
    paste_match_ = byte == kEsc ? 1 : 0;
  if (paste_match_ == kPasteEnd.size()) {
    in_paste_ = false;
    emit(kUnknown);
  }
}

void KeyDecoder::timeout() {
  if (in_paste_) {
    // A terminal sends a paste whole, end marker and all; an ESC inside one
    // that nothing follows is an Esc typed into a paste that never ended.
    if (paste_match_ == 1) {
      in_paste_ = false;
      emit(kUnknown);
      emit(keys::Esc);
    }
    return;
  }
  skipping_ = false;
  // Each final step consumes at least one byte; bytes fed again may wait
  // once more, so repeat until nothing is left.
  while (!buf_.empty() && !in_paste_) step(true);
}

bool KeyDecoder::pending() const { return !buf_.empty() || in_paste_ || skipping_; }

}  // namespace korvalen
