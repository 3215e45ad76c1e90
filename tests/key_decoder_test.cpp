#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "terminal_key_strings.h"

namespace korvalen {
namespace {

using testing::CapString;
using testing::kTerminalKeyStrings;
using testing::TerminalKeyStrings;

using namespace std::string_literals;

#define ESC "\x1b"

using Keys = std::vector<uint16_t>;

constexpr uint16_t U = keys::Unknown;
constexpr uint16_t Up = 0x4800, Down = 0x5000, Left = 0x4B00, Right = 0x4D00;
constexpr uint16_t Home = 0x4700, End = 0x4F00, Ins = 0x5200;
constexpr uint16_t F4 = 0x3E00, F5 = 0x3F00, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400;
constexpr uint16_t F11 = 0x8500, F12 = 0x8600;
constexpr uint16_t AltO = 0x1800;

uint16_t ch(char c) { return key_for_char(static_cast<uint8_t>(c)); }

// Input as chunks with timeout() between consecutive chunks; a trailing empty
// chunk stands for a final timeout.
struct Case {
  std::vector<std::string> parts;
  Keys keys;
};

void feed(KeyDecoder& d, const Case& c, Keys& out) {
  for (std::size_t i = 0; i < c.parts.size(); ++i) {
    if (i > 0) d.timeout();
    for (char b : c.parts[i]) d.add(static_cast<uint8_t>(b));
  }
  while (d.has_key()) out.push_back(d.take_key());
}

std::string show(const Case& c) {
  std::string s;
  for (std::size_t i = 0; i < c.parts.size(); ++i) {
    if (i > 0) s += " <timeout> ";
    for (unsigned char b : c.parts[i]) {
      if (b == 0x1B) {
        s += "ESC ";
      } else if (b >= 0x21 && b < 0x7F) {
        s += static_cast<char>(b);
        s += ' ';
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X ", b);
        s += hex;
      }
    }
  }
  return s;
}

// Every case decodes to its keys and leaves nothing buffered: complete
// sequences must not wait for a timeout.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    KeyDecoder d;
    Keys got;
    feed(d, c, got);
    EXPECT_EQ(got, c.keys) << show(c);
    EXPECT_FALSE(d.pending()) << show(c);
  }
}

const std::vector<Case>& plain_cases() {
  // clang-format off
  static const std::vector<Case> cases = {
      {{"\r"}, {keys::Enter}},
      {{"\x08"}, {keys::Backspace}},
      {{"\x7f"}, {keys::Backspace}},
      {{"\t"}, {keys::Tab}},
      {{"\n"}, {0x240A}},
      {{"\x01"}, {keys::CtrlA}},
      {{"\0"s}, {0x0300}},
      {{"1234567890"}, {0x0231, 0x0332, 0x0433, 0x0534, 0x0635, 0x0736, 0x0837, 0x0938, 0x0A39, 0x0B30}},
      {{"q Q~"}, {0x1071, 0x3920, 0x1051, 0x297E}},
  };
  // clang-format on
  return cases;
}

const std::vector<Case>& esc_cases() {
  static const std::vector<Case> cases = {
      {{ESC, ""}, {keys::Esc}},
      {{ESC ESC, ""}, {keys::Esc, keys::Esc}},
      {{ESC ESC "OP"}, {keys::Esc, keys::F1}},
      {{ESC, "x"}, {keys::Esc, 0x2D78}},
      {{ESC "x"}, {0x2D00}},
      {{ESC "a"}, {0x1E00}},
      {{ESC "A"}, {0x1E00}},
      {{ESC "1"}, {U}},
      {{ESC "\r"}, {U}},
      {{ESC "\xe9"}, {U}},
  };
  return cases;
}

const std::vector<Case>& named_key_cases() {
  // clang-format off
  static const std::vector<Case> cases = {
      // xterm, screen, tmux
      {{ESC "OP"}, {keys::F1}},
      {{ESC "OQ"}, {keys::F2}},
      {{ESC "OR"}, {keys::F3}},
      {{ESC "OS"}, {F4}},
      // Linux console
      {{ESC "[[A"}, {keys::F1}},
      {{ESC "[[B"}, {keys::F2}},
      {{ESC "[[C"}, {keys::F3}},
      {{ESC "[[D"}, {F4}},
      {{ESC "[[E"}, {F5}},
      // vt220 style, shared by all of them (rxvt also for F1..F5)
      {{ESC "[11~"}, {keys::F1}},
      {{ESC "[12~"}, {keys::F2}},
      {{ESC "[13~"}, {keys::F3}},
      {{ESC "[14~"}, {F4}},
      {{ESC "[15~"}, {F5}},
      {{ESC "[17~"}, {keys::F6}},
      {{ESC "[18~"}, {keys::F7}},
      {{ESC "[19~"}, {F8}},
      {{ESC "[20~"}, {F9}},
      {{ESC "[21~"}, {F10}},
      {{ESC "[23~"}, {F11}},
      {{ESC "[24~"}, {F12}},
      {{ESC "[1~"}, {Home}},
      {{ESC "[7~"}, {Home}},
      {{ESC "[4~"}, {End}},
      {{ESC "[8~"}, {End}},
      {{ESC "[2~"}, {Ins}},
      {{ESC "[3~"}, {keys::Del}},
      {{ESC "[5~"}, {keys::PgUp}},
      {{ESC "[6~"}, {keys::PgDn}},
      {{ESC "[H"}, {Home}},
      {{ESC "[F"}, {End}},
      {{ESC "OH"}, {Home}},
      {{ESC "OF"}, {End}},
      {{ESC "[Z"}, {keys::ShiftTab}},
      {{ESC "[A" ESC "[B" ESC "[C" ESC "[D"}, {Up, Down, Right, Left}},
      {{ESC "OA" ESC "OB" ESC "OC" ESC "OD"}, {Up, Down, Right, Left}},
      // application keypad
      {{ESC "Op" ESC "Oq" ESC "Or" ESC "Os" ESC "Ot"}, {0x5230, 0x4F31, 0x5032, keys::Keypad3, 0x4B34}},
      {{ESC "Ou" ESC "Ov" ESC "Ow" ESC "Ox" ESC "Oy"}, {0x4C35, 0x4D36, 0x4737, 0x4838, keys::Keypad9}},
      {{ESC "On" ESC "Oj" ESC "Ok" ESC "Om"}, {0x532E, 0x372A, 0x4E2B, 0x4A2D}},
      {{ESC "Oo" ESC "OM" ESC "OX" ESC "Ol"}, {0xE02F, 0xE00D, 0x0D3D, 0x332C}},
  };
  // clang-format on
  return cases;
}

// Sequences without a code are one Unknown each, however long.
const std::vector<Case>& unknown_sequence_cases() {
  static const std::vector<Case> cases = {
      {{ESC "[1;2P"}, {U}},
      {{ESC "[1;5A"}, {U}},
      {{ESC "[3;2~"}, {U}},
      {{ESC "[I" ESC "[O"}, {U, U}},  // focus in/out
      {{ESC "[0~"}, {U}},
      {{ESC "[99~"}, {U}},
      {{ESC "[1234~"}, {U}},
      {{ESC "[25~"}, {U}},
      {{ESC "[201~"}, {U}},  // paste end without a start
      {{ESC "[?1;2c"}, {U}},
      {{ESC "[2 q"}, {U}},
      {{ESC "[G"}, {U}},
      {{ESC "[[F"}, {U}},
      {{ESC "O2P"}, {U}},
      {{ESC "O1;2Q"}, {U}},
      {{ESC "Oz"}, {U}},
      {{ESC "[" + std::string(40, '1') + "~a"}, {U, ch('a')}},
      {{ESC "[" + std::string(40, ';'), ""}, {U}},
      {{ESC "[" + std::string(40, '1') + ESC "OP"}, {U, keys::F1}},
  };
  return cases;
}

const std::vector<Case>& mouse_and_paste_cases() {
  static const std::vector<Case> cases = {
      // X10 mouse: exactly three raw bytes, whatever they are
      {{ESC "[M !\""}, {U}},
      {{ESC "[M !\"a"}, {U, ch('a')}},
      {{ESC "[M" ESC ESC ESC}, {U}},
      {{ESC "[M\xff\xc3\x80"}, {U}},
      // SGR mouse
      {{ESC "[<0;10;20M"}, {U}},
      {{ESC "[<0;10;20m" ESC "[<65;1;1M"}, {U, U}},
      // bracketed paste
      {{ESC "[200~hello" ESC "[201~"}, {U}},
      {{ESC "[200~" ESC "[201~"}, {U}},
      {{ESC "[200~a" ESC "OP" ESC ESC "[20" ESC "[201" ESC "[201~"}, {U}},
      {{ESC "[200~ab", "cd", ESC "[201~"}, {U}},
      {{"a" ESC "[200~\xc3" ESC "[201~b"}, {ch('a'), U, ch('b')}},
  };
  return cases;
}

const std::vector<Case>& utf8_cases() {
  // clang-format off
  static const std::vector<Case> cases = {
      {{"\xc3\xa9"}, {0x0082}},          // é
      {{"\xc3\xbc"}, {0x0081}},          // ü
      {{"\xce\xa9"}, {0x00EA}},          // Ω
      {{"\xc2\xa0"}, {0x00FF}},          // no-break space
      {{"\xe2\x96\x91"}, {0x00B0}},      // ░
      {{"\xe2\x82\xac"}, {U}},           // € has no byte
      {{"\xe2\x98\xba"}, {U}},           // ☺ is a control byte's picture
      {{"\xf0\x9f\x98\x80"}, {U}},       // U+1F600
      {{"\xc3\xa9" "A"}, {0x0082, ch('A')}},
      // malformed: never more keys than bytes
      {{"\x80"}, {U}},
      {{"\xbf\xbf"}, {U, U}},
      {{"\xff"}, {U}},
      {{"\xc0\xaf"}, {U, U}},            // overlong '/'
      {{"\xc1\xbf"}, {U, U}},
      {{"\xe0\x9f\xbf"}, {U, U, U}},     // overlong
      {{"\xed\xa0\x80"}, {U, U, U}},     // surrogate
      {{"\xf0\x8f\xbf\xbf"}, {U, U, U, U}},
      {{"\xf4\x90\x80\x80"}, {U, U, U, U}},  // above U+10FFFF
      {{"\xf5\x80"}, {U, U}},
      {{"\xc3" "A"}, {U, ch('A')}},
      {{"\xe2\x82" "A"}, {U, ch('A')}},
      {{"\xc3\xc3\xa9"}, {U, 0x0082}},
      {{"\xc3" ESC "OP"}, {U, keys::F1}},
      {{"\xe2\x82", ""}, {U}},
      {{"\xf0\x9f\x98", ""}, {U}},
      {{"\xc3", "\xa9"}, {U, U}},
  };
  // clang-format on
  return cases;
}

// Unfinished or interrupted sequences.
const std::vector<Case>& partial_cases() {
  static const std::vector<Case> cases = {
      {{ESC "[", ""}, {U}},
      {{ESC "O", ""}, {AltO}},
      {{ESC "[1;5", ""}, {U}},
      {{ESC "[M ", ""}, {U}},
      {{ESC "[[", ""}, {U}},
      {{ESC "O1", ""}, {U}},
      {{ESC "[", "A"}, {U, ch('A')}},
      {{ESC "O", "P"}, {AltO, ch('P')}},
      {{ESC "[1" ESC "[A"}, {U, Up}},
      {{ESC "[" ESC, ""}, {U, keys::Esc}},
      {{ESC "O\r"}, {AltO, keys::Enter}},
      {{ESC "[\x01"}, {U, keys::CtrlA}},
      {{ESC "[12\x7f"}, {U, keys::Backspace}},
      {{ESC "[[\r"}, {U, keys::Enter}},
  };
  return cases;
}

TEST(KeyDecoder, PlainBytes) { expect_cases(plain_cases()); }
TEST(KeyDecoder, EscAndAlt) { expect_cases(esc_cases()); }
TEST(KeyDecoder, NamedKeysOfEachTerminal) { expect_cases(named_key_cases()); }
TEST(KeyDecoder, UnknownSequencesAreOneKey) { expect_cases(unknown_sequence_cases()); }
TEST(KeyDecoder, MouseAndPasteAreOneKey) { expect_cases(mouse_and_paste_cases()); }
TEST(KeyDecoder, Utf8) { expect_cases(utf8_cases()); }
TEST(KeyDecoder, PartialSequences) { expect_cases(partial_cases()); }

// One decoder for everything, as a terminal session would be: no case may
// leave state behind that changes the next one.
TEST(KeyDecoder, CasesBackToBackOnOneDecoder) {
  KeyDecoder d;
  Keys got, want;
  for (const auto* table :
       {&plain_cases(), &esc_cases(), &named_key_cases(), &unknown_sequence_cases(), &mouse_and_paste_cases(),
        &utf8_cases(), &partial_cases()}) {
    for (const Case& c : *table) {
      feed(d, c, got);
      want.insert(want.end(), c.keys.begin(), c.keys.end());
    }
  }
  EXPECT_EQ(got, want);
}

TEST(KeyDecoder, PendingUntilResolved) {
  const struct {
    std::string bytes;
    bool before;  // pending() after the bytes
    bool after;   // ... and after a timeout
  } cases[] = {
      {"a", false, false},
      {ESC, true, false},
      {ESC "[", true, false},
      {ESC "[1;", true, false},
      {ESC "[M !", true, false},
      {"\xe2\x82", true, false},
      {ESC "[" + std::string(40, '1'), true, false},
      {ESC "OP", false, false},
      {ESC "[200~", true, true},
      {ESC "[200~abc" ESC "[20", true, true},  // the end marker may be on its way
      {ESC "[200~abc" ESC, true, false},       // an Esc typed into an endless paste
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    for (char b : c.bytes) d.add(static_cast<uint8_t>(b));
    EXPECT_EQ(d.pending(), c.before) << show({{c.bytes}, {}});
    d.timeout();
    EXPECT_EQ(d.pending(), c.after) << show({{c.bytes}, {}});
  }
}

TEST(KeyDecoder, LoneEscWaitsForTimeout) {
  KeyDecoder d;
  d.add(0x1B);
  EXPECT_FALSE(d.has_key());
  d.timeout();
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.take_key(), keys::Esc);
  EXPECT_FALSE(d.has_key());
}

void learn(KeyDecoder& d) {
  d.add_sequence(ESC "[25~", 0x5400);
  d.add_sequence(ESC "[9~", 0x1111);
  d.add_sequence(ESC "[9~q", 0x2222);
  d.add_sequence(ESC "OP1", 0x3333);
  d.add_sequence(ESC "[B", 0x7777);
  d.add_sequence(ESC "[B", 0x8888);  // learnt again: the later key wins
  // the grammar would wait on these for more: the terminal's word wins
  d.add_sequence(ESC "[M", 0x4444);
  d.add_sequence(ESC "[8", 0x4545);
  // not taken: they would break pastes, the keypad's digits and plain typing
  for (const char* s : {ESC "[200~", ESC "[2", ESC "[", ESC "Ou", "ab", "a", "\x08", ESC})
    EXPECT_FALSE(d.add_sequence(s, 0x6666)) << show({{s}, {}});
}

TEST(KeyDecoder, LearntSequences) {
  const std::vector<Case> cases = {
      {{ESC "[25~"}, {0x5400}},
      {{ESC "[9~", ""}, {0x1111}},
      {{ESC "[9~q"}, {0x2222}},
      {{ESC "[9~a"}, {0x1111, ch('a')}},
      {{ESC "[9" ESC "OQ"}, {U, keys::F2}},
      {{ESC "OP", ""}, {keys::F1}},
      {{ESC "OP1"}, {0x3333}},
      {{ESC "OPx"}, {keys::F1, ch('x')}},
      {{ESC "OQ"}, {keys::F2}},
      {{ESC "[B"}, {0x8888}},
      {{ESC "[M !\"a"}, {0x4444, ch(' '), ch('!'), ch('"'), ch('a')}},
      {{ESC "[8"}, {0x4545}},
      {{ESC "[8~"}, {0x4545, ch('~')}},
      {{ESC "[81~"}, {0x4545, ch('1'), ch('~')}},
      {{ESC "[<0;1;1M"}, {U}},
      {{ESC "[200~zz" ESC "[201~"}, {U}},
      {{ESC "[20", ""}, {U}},
      {{ESC "Ou"}, {0x4C35}},
      {{"ab\x08"}, {ch('a'), ch('b'), keys::Backspace}},
      {{ESC, ""}, {keys::Esc}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    learn(d);
    Keys got;
    feed(d, c, got);
    EXPECT_EQ(got, c.keys) << show(c);
    EXPECT_FALSE(d.pending()) << show(c);
  }
}

// The decoder as the terminal console sets it up for each terminal type: the
// key capabilities of that type's description learnt first.
const TerminalKeyStrings& terminal(std::string_view term) {
  for (const TerminalKeyStrings& t : kTerminalKeyStrings)
    if (term == t.term) return t;
  ADD_FAILURE() << "no key strings for " << term;
  return kTerminalKeyStrings[0];
}

const char* cap_of(const TerminalKeyStrings& t, std::string_view cap) {
  for (const CapString& c : t.caps)
    if (cap == c.cap) return c.bytes;
  return nullptr;
}

void learn_terminal(KeyDecoder& d, const TerminalKeyStrings& t) {
  d.learn_terminfo([&t](const char* cap) { return cap_of(t, cap); });
}

constexpr uint16_t F3 = keys::F3, F6 = keys::F6, F7 = keys::F7, F1 = keys::F1, F2 = keys::F2;
constexpr uint16_t Kp4 = 0x4B34, Kp5 = 0x4C35, Kp6 = 0x4D36, Kp7 = 0x4737, Kp8 = 0x4838;
// The application keypad's digits 0..9 (ESC O p..y).
constexpr uint16_t kKeypadDigit[10] = {0x5230, 0x4F31, 0x5032, 0x5133, Kp4, Kp5, Kp6, Kp7, Kp8, 0x4939};

struct TerminalCase {
  const char* term;
  std::vector<Case> cases;
};

// What each key of a terminal type sends, and the key the program gets.
const std::vector<TerminalCase>& terminal_cases() {
  // clang-format off
  static const std::vector<TerminalCase> cases = {
      // kf5..kf10 are the application keypad's 4, 5, 6, comma, 7 and 8 here:
      // the keypad keeps its digits, and F5..F10 cannot be told apart.
      {"vt100",
       {{{ESC "OP" ESC "OQ" ESC "OR" ESC "OS"}, {F1, F2, F3, F4}},
        {{ESC "Ot" ESC "Ou" ESC "Ov" ESC "Ow" ESC "Ox"}, {Kp4, Kp5, Kp6, Kp7, Kp8}},
        {{ESC "Op" ESC "Oq" ESC "Or" ESC "Os" ESC "Oy"}, {0x5230, 0x4F31, 0x5032, keys::Keypad3, keys::Keypad9}},
        {{ESC "Ol"}, {F8}},
        {{ESC "OA" ESC "OD"}, {Up, Left}},
        {{"\x08\x7f"}, {keys::Backspace, keys::Backspace}},
        {{ESC "[15~" ESC "[17~"}, {F5, F6}}}},
      {"vt102",
       {{{ESC "Ot" ESC "Ou" ESC "Ov" ESC "Ow" ESC "Ox"}, {Kp4, Kp5, Kp6, Kp7, Kp8}},
        {{ESC "OP" ESC "OQ"}, {F1, F2}}}},
      // F1 is ESC [ M, which is no mouse report here; Delete sends DEL.
      {"cons25",
       {{{ESC "[M"}, {F1}},
        {{ESC "[M" "123"}, {F1, ch('1'), ch('2'), ch('3')}},
        {{ESC "[N" ESC "[O" ESC "[P" ESC "[Q"}, {F2, F3, F4, F5}},
        {{ESC "[R" ESC "[S" ESC "[T" ESC "[U" ESC "[V"}, {F6, F7, F8, F9, F10}},
        {{"\x7f"}, {keys::Del}},
        {{"\x08"}, {keys::Backspace}},
        {{ESC "[Z" ESC "[I" ESC "[G"}, {keys::ShiftTab, keys::PgUp, keys::PgDn}},
        {{ESC "[H" ESC "[F" ESC "[L"}, {Home, End, Ins}},
        {{ESC "[A" ESC "[B" ESC "[C" ESC "[D"}, {Up, Down, Right, Left}},
        {{ESC "[200~x" ESC "[201~"}, {U}}}},
      {"sun",
       {{{ESC "[224z" ESC "[225z" ESC "[226z"}, {F1, F2, F3}},
        {{ESC "[229z" ESC "[230z" ESC "[233z"}, {F6, F7, F10}},
        {{"\x7f"}, {keys::Del}},
        {{"\x08"}, {keys::Backspace}},
        {{ESC "[216z" ESC "[222z"}, {keys::PgUp, keys::PgDn}},
        {{ESC "[214z" ESC "[220z" ESC "[247z"}, {Home, End, Ins}},
        {{ESC "[M !!"}, {U}}}},
      // Delete is ESC [ 9, which the grammar would hold for more; F5..F10 are
      // ESC O T..Y, where ESC O X is the keypad's = elsewhere.
      {"mach",
       {{{ESC "[9"}, {keys::Del}},
        {{ESC "[9" "1"}, {keys::Del, ch('1')}},
        {{"\x7f"}, {keys::Backspace}},
        {{ESC "OP" ESC "OQ" ESC "OT" ESC "OU" ESC "OV"}, {F1, F2, F5, F6, F7}},
        {{ESC "OW" ESC "OX" ESC "OY"}, {F8, F9, F10}},
        {{ESC "[V" ESC "[U" ESC "[@" ESC "[Y"}, {keys::PgUp, keys::PgDn, Ins, End}}}},
      {"xterm",
       {{{ESC "OP" ESC "OQ" ESC "[15~" ESC "[17~" ESC "[18~" ESC "[21~"}, {F1, F2, F5, F6, F7, F10}},
        {{ESC "[3~" ESC "[Z" ESC "[5~" ESC "[6~"}, {keys::Del, keys::ShiftTab, keys::PgUp, keys::PgDn}},
        {{"\x7f"}, {keys::Backspace}},
        {{ESC "Ou" ESC "Os"}, {Kp5, keys::Keypad3}},
        {{ESC "[M !!"}, {U}}}},
      {"linux",
       {{{ESC "[[A" ESC "[[B" ESC "[[E" ESC "[17~" ESC "[18~"}, {F1, F2, F5, F6, F7}},
        {{ESC "[3~" ESC "\t" ESC "[5~" ESC "[6~"}, {keys::Del, keys::ShiftTab, keys::PgUp, keys::PgDn}},
        {{"\x7f"}, {keys::Backspace}}}},
      {"screen",
       {{{ESC "OP" ESC "OQ" ESC "[17~" ESC "[18~"}, {F1, F2, F6, F7}},
        {{ESC "[3~" ESC "[Z" ESC "[5~" ESC "[6~" ESC "[1~" ESC "[4~"},
         {keys::Del, keys::ShiftTab, keys::PgUp, keys::PgDn, Home, End}},
        {{"\x7f"}, {keys::Backspace}}}},
  };
  // clang-format on
  return cases;
}

TEST(KeyDecoder, KeysOfEachTerminalType) {
  for (const TerminalCase& tc : terminal_cases()) {
    for (const Case& c : tc.cases) {
      KeyDecoder d;
      learn_terminal(d, terminal(tc.term));
      Keys got;
      feed(d, c, got);
      EXPECT_EQ(got, c.keys) << tc.term << ": " << show(c);
      EXPECT_FALSE(d.pending()) << tc.term << ": " << show(c);
    }
  }
}

// Every function key string of every described terminal type is one key: its
// function key, or the keypad digit where the string is one; and a paste and a
// lone Esc stay what they are whatever was learnt.
TEST(KeyDecoder, EveryTerminalTypesFunctionKeysAreOneKeyEach) {
  for (const TerminalKeyStrings& t : kTerminalKeyStrings) {
    for (int n = 1; n <= 10; ++n) {
      const char* s = cap_of(t, "kf" + std::to_string(n));
      if (s == nullptr) continue;
      const std::string bytes = s;
      const bool keypad_digit = bytes.size() == 3 && bytes[1] == 'O' && bytes[2] >= 'p' && bytes[2] <= 'y';
      KeyDecoder d;
      learn_terminal(d, t);
      Keys got;
      feed(d, {{bytes}, {}}, got);
      const uint16_t want =
          keypad_digit ? kKeypadDigit[bytes[2] - 'p'] : static_cast<uint16_t>(keys::F1 + ((n - 1) << 8));
      EXPECT_EQ(got, Keys{want}) << t.term << " kf" << n << ": " << show({{bytes}, {}});
      EXPECT_FALSE(d.pending()) << t.term << " kf" << n;
    }
    KeyDecoder d;
    learn_terminal(d, t);
    Keys got;
    const std::string paste = ESC "[200~" ESC "[M" ESC "[9" + "\x7f"s + ESC "[201~" ESC;
    feed(d, {{paste, ""}, {}}, got);
    EXPECT_EQ(got, (Keys{U, keys::Esc})) << t.term;
  }
}

Keys drain(KeyDecoder& d) {
  Keys got;
  while (d.has_key()) got.push_back(d.take_key());
  return got;
}

std::string letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

Keys keys_of_letters(std::size_t from, std::size_t to) {
  Keys k;
  for (std::size_t i = from; i < to; ++i) k.push_back(ch(static_cast<char>('a' + i % 26)));
  return k;
}

// Keys nobody has taken yet: at most 15 wait, the newest ones.
TEST(KeyDecoder, TypeAheadKeepsTheNewestFifteen) {
  const Keys last14 = keys_of_letters(86, 100);
  Keys esc_last = last14;
  esc_last.push_back(keys::Esc);
  const struct {
    const char* name;
    std::vector<std::string> parts;
    Keys keys;
  } cases[] = {
      {"15 letters", {letters(15)}, keys_of_letters(0, 15)},
      {"16 letters", {letters(16)}, keys_of_letters(1, 16)},
      {"100 letters then Esc", {letters(100) + ESC, ""}, esc_last},
      {"100 letters, Esc in the middle", {letters(50) + ESC, letters(50)}, keys_of_letters(35, 50)},
      {"a paste counts as one key",
       {letters(14) + ESC "[200~" + letters(500) + ESC "[201~"},
       [] {
         Keys k = keys_of_letters(0, 14);
         k.push_back(U);
         return k;
       }()},
      {"pastes and keys alike",
       {std::string(ESC "[200~1" ESC "[201~") + ESC "OP" ESC "[M !!" + letters(12) +
        ESC "[200~2" ESC "[201~"},
       [] {
         Keys k = {keys::F1, U};
         Keys l = keys_of_letters(0, 12);
         k.insert(k.end(), l.begin(), l.end());
         k.push_back(U);
         return k;
       }()},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      if (i > 0) d.timeout();
      for (char b : c.parts[i]) d.add(static_cast<uint8_t>(b));
    }
    EXPECT_EQ(drain(d), c.keys) << c.name;
  }

  // Taking a key makes room for one more.
  KeyDecoder d;
  for (char b : letters(15)) d.add(static_cast<uint8_t>(b));
  d.take_key();
  d.add('1');
  Keys want = keys_of_letters(1, 15);
  want.push_back(ch('1'));
  EXPECT_EQ(drain(d), want);
}

// The small-window notice asks whether an Esc waits among the keys typed
// ahead, without taking them.
TEST(KeyDecoder, AWaitingKeyIsFoundWithoutTakingIt) {
  KeyDecoder d;
  EXPECT_FALSE(d.has_waiting(keys::Esc));
  for (char b : letters(20)) d.add(static_cast<uint8_t>(b));
  EXPECT_FALSE(d.has_waiting(keys::Esc));
  EXPECT_TRUE(d.has_waiting(ch('t')));
  EXPECT_FALSE(d.has_waiting(ch('a'))) << "dropped as the oldest";
  d.add(0x1b);
  d.timeout();
  EXPECT_TRUE(d.has_waiting(keys::Esc));
  Keys want = keys_of_letters(6, 20);
  want.push_back(keys::Esc);
  EXPECT_EQ(drain(d), want);
}

TEST(KeyDecoder, PasteOfAnyLengthIsOneKey) {
  const std::string big(8 << 20, 'x');
  std::string mixed;  // everything a paste can hold but its end marker
  while (mixed.size() < (1 << 20))
    // clang-format off
    mixed += "12\t45\r" ESC "OP" ESC "[201" ESC ESC "[20" "\x7f\xc3\xa9" ESC "[M" ESC "[200~" "\x00"s;
  // clang-format on
  const struct {
    const char* name;
    std::vector<std::string> parts;
  } cases[] = {
      {"8 MiB", {ESC "[200~" + big + ESC "[201~b"}},
      {"1 MiB of sequences", {ESC "[200~" + mixed + ESC "[201~b"}},
      {"pauses inside", {ESC "[200~" + mixed, mixed, "", ESC "[201~b"}},
      {"the end marker split", {ESC "[200~" + mixed + ESC "[2", "01", "~b"}},
      {"a pause right after it starts", {ESC "[200~", "", mixed + ESC "[201~b"}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      if (i > 0) d.timeout();
      for (char b : c.parts[i]) d.add(static_cast<uint8_t>(b));
      if (i + 1 < c.parts.size()) {
        EXPECT_FALSE(d.has_key()) << c.name << ", part " << i;
      }
    }
    EXPECT_EQ(drain(d), (Keys{U, ch('b')})) << c.name;
    EXPECT_FALSE(d.pending()) << c.name;
  }
}

// A paste whose end marker never comes holds no key back and nothing in
// memory; an Esc typed into it ends it.
TEST(KeyDecoder, PasteThatNeverEnds) {
  KeyDecoder d;
  for (char b : ESC "[200~" + letters(1 << 20)) d.add(static_cast<uint8_t>(b));
  d.timeout();
  EXPECT_TRUE(d.pending());
  EXPECT_FALSE(d.has_key());
  for (char b : "\r12" ESC "[") d.add(static_cast<uint8_t>(b));
  d.timeout();  // half an end marker, then a pause: it may still come
  EXPECT_TRUE(d.pending());
  EXPECT_FALSE(d.has_key());
  d.add(0x1B);
  d.timeout();
  EXPECT_EQ(drain(d), (Keys{U, keys::Esc}));
  EXPECT_FALSE(d.pending());
  d.add('3');
  EXPECT_EQ(drain(d), Keys{ch('3')});
}

// Random streams built from sequence fragments and random bytes, timeouts
// interleaved: never more keys than bytes, a timeout with nothing pending
// adds nothing, and the decoder always recovers.
TEST(KeyDecoder, RandomStreams) {
  // clang-format off
  const std::vector<std::string> fragments = {
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): ESC joins its sequences
      ESC "[200~", ESC "[201~", ESC "[M", ESC "[<", ESC "O", ESC "[", ESC "[[", ESC, "1;5",
      "~", "\xc3", "\xe2\x82", "\xa9", "\xf0", ESC "OP", ESC "[9~", std::string(20, '1'),
  };
  // clang-format on
  std::mt19937 rng(20240611);
  for (int iter = 0; iter < 10000; ++iter) {
    KeyDecoder d;
    if (iter % 2) learn(d);
    std::size_t bytes = 0, keys_out = 0;
    auto drain = [&] {
      while (d.has_key()) {
        d.take_key();
        ++keys_out;
      }
    };
    const int n = static_cast<int>(rng() % 16);
    for (int t = 0; t < n; ++t) {
      std::string frag =
          rng() % 3 ? fragments[rng() % fragments.size()] : std::string(1, static_cast<char>(rng()));
      for (char b : frag) {
        d.add(static_cast<uint8_t>(b));
        ++bytes;
        drain();
        ASSERT_LE(keys_out, bytes) << "iteration " << iter;
        if (!d.pending()) {
          d.timeout();
          ASSERT_FALSE(d.has_key()) << "iteration " << iter;
        } else if (rng() % 10 == 0) {
          d.timeout();
          drain();
          ASSERT_LE(keys_out, bytes) << "iteration " << iter;
        }
      }
    }
    // Ends a paste if one is open; either way nothing stays buffered.
    d.timeout();
    for (char b : std::string(ESC "[201~")) d.add(static_cast<uint8_t>(b));
    d.timeout();
    ASSERT_FALSE(d.pending()) << "iteration " << iter;
    drain();
    for (char b : std::string(ESC "OQ")) d.add(static_cast<uint8_t>(b));
    ASSERT_TRUE(d.has_key()) << "iteration " << iter;
    ASSERT_EQ(d.take_key(), keys::F2) << "iteration " << iter;
    ASSERT_FALSE(d.has_key()) << "iteration " << iter;
  }
}

TEST(KeyForChar, PrintableCharactersByKeyboardRow) {
  // Each row's keys have consecutive scan codes.
  const struct {
    std::string keys;
    uint8_t first_scan;
    // clang-format off
  } rows[] = {
      {"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02}, {"qwertyuiop[]", 0x10}, {"QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E}, {"\\zxcvbnm,./", 0x2B},  {"|ZXCVBNM<>?", 0x2B},
      {" ", 0x39},
  };
  // clang-format on
  std::set<char> covered;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.keys.size(); ++i) {
      const char c = row.keys[i];
      covered.insert(c);
      EXPECT_EQ(key_for_char(static_cast<uint8_t>(c)), (row.first_scan + i) << 8 | static_cast<uint8_t>(c))
          << "'" << c << "'";
    }
  }
  EXPECT_EQ(covered.size(), 95u);  // the rows above are all of printable ASCII
}

TEST(KeyForChar, ControlAndHighBytes) {
  const struct {
    uint8_t c;
    uint16_t key;
    // clang-format off
  } cases[] = {
      {0x00, 0x0300}, {0x01, 0x1E01}, {0x03, 0x2E03}, {0x08, 0x0E08}, {0x09, 0x0F09}, {0x0A, 0x240A},
      {0x0D, 0x1C0D}, {0x11, 0x1011}, {0x1A, 0x2C1A}, {0x1B, 0x011B}, {0x1C, 0x2B1C}, {0x1D, 0x1B1D},
      {0x1E, 0x071E}, {0x1F, 0x0C1F}, {0x7F, 0x0E08}, {0x80, 0x0080}, {0xFF, 0x00FF},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(key_for_char(c.c), c.key) << "byte " << int(c.c);
  // Ctrl-letter sits on the letter's key (Backspace, Tab and Enter aside).
  for (uint8_t c = 0x01; c <= 0x1A; ++c) {
    if (c == 0x08 || c == 0x09 || c == 0x0D) continue;
    EXPECT_EQ(key_for_char(c), (ch(static_cast<char>('a' + c - 1)) & 0xFF00) | c) << "byte " << int(c);
  }
}

}  // namespace
}  // namespace korvalen
