// Turns the bytes a terminal sends into the 16-bit key codes the program reads
// (scan code in the high byte, character in the low byte). Pure: no I/O and no
// clock; the caller reports the end of the Esc delay with timeout().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/type_ahead.h"

namespace korvalen {

namespace keys {
constexpr uint16_t Esc = 0x011B;
constexpr uint16_t Enter = 0x1C0D;
constexpr uint16_t Backspace = 0x0E08;
constexpr uint16_t Tab = 0x0F09;
constexpr uint16_t ShiftTab = 0x0F00;
constexpr uint16_t Del = 0x5300;
constexpr uint16_t F1 = 0x3B00;
constexpr uint16_t F2 = 0x3C00;
constexpr uint16_t F3 = 0x3D00;
constexpr uint16_t F6 = 0x4000;
constexpr uint16_t F7 = 0x4100;
constexpr uint16_t PgUp = 0x4900;
constexpr uint16_t PgDn = 0x5100;
constexpr uint16_t CtrlA = 0x1E01;
constexpr uint16_t Keypad3 = 0x5133;
constexpr uint16_t Keypad9 = 0x4939;
// A key the keyboard model has no code for (mouse report, paste, unknown
// sequence, character without a code page 437 glyph).
constexpr uint16_t Unknown = 0x0000;
}  // namespace keys

// The key code of a plain character typed on a US keyboard ('1' -> 0x0231).
uint16_t key_for_char(uint8_t c);

class KeyDecoder {
 public:
  // Keys held typed ahead, as a PC's keyboard buffer holds them; when more
  // come, the oldest waiting ones are dropped.
  static constexpr std::size_t kTypeAhead = TypeAhead::kSize;

  // A sequence learnt from the terminal's description (terminfo). It wins over
  // the built-in grammar, with these exceptions, for which it is not taken
  // (false): the paste start marker and its beginnings, so that a paste stays
  // one key; the application keypad's digits (vt100 describes F5..F10 with
  // them), which stay digits; a lone ESC; and any other sequence that does not
  // start with ESC, except DEL, which terminals send for Backspace or Delete.
  bool add_sequence(const std::string& bytes, uint16_t key);
  // Learns the key capabilities of the terminal's description that the
  // program has keys for; `lookup` gives a capability's string, or nullptr.
  void learn_terminfo(const std::function<const char*(const char*)>& lookup);
  // What was learnt and taken: the sequences with their keys, and the key a
  // DEL byte gives.
  const std::vector<std::pair<std::string, uint16_t>>& learnt() const { return extra_; }
  uint16_t del_key() const { return del_key_; }

  // One byte read from the terminal.
  void add(uint8_t byte);
  // No byte came for the Esc delay: whatever is buffered resolves now (a lone
  // ESC becomes Esc, an unfinished sequence one Unknown key). A paste waits
  // for its end marker, unless its last byte was an ESC: then the paste was
  // never closed and that ESC is the user's Esc.
  void timeout();

  // A partial sequence is buffered; the caller waits at most the Esc delay.
  bool pending() const;
  bool has_key() const { return !out_.empty(); }
  uint16_t take_key() { return out_.take(); }
  // Whether this key is among those typed ahead.
  bool has_waiting(uint16_t key) const { return out_.contains(key); }

 private:
  void emit(uint16_t key) { out_.push(key); }
  // Acts on what buf_ amounts to; with final set nothing may stay waiting.
  void step(bool final);
  void add_to_paste(uint8_t byte);

  TypeAhead out_;
  std::string buf_;                     // the sequence in progress
  bool skipping_ = false;               // dropping the rest of an overlong sequence
  bool in_paste_ = false;               // inside a bracketed paste, waiting for its end
  std::size_t paste_match_ = 0;         // how much of the end marker has been seen
  uint16_t del_key_ = keys::Backspace;  // what a DEL byte is
  std::vector<std::pair<std::string, uint16_t>> extra_;
};

}  // namespace korvalen
