// Key presses on the web page, as the page reports them, and the key codes
// the program reads for them: the same codes the terminal gives.
#include "doors/web/web_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/key_decoder.h"

namespace korvalen {
namespace {

namespace m = web_mod;
constexpr uint16_t U = keys::Unknown;

struct Press {
  const char* code;
  const char* key;
  unsigned mods;
  std::optional<uint16_t> want;  // nothing: the browser keeps the press
};

const Press kPresses[] = {
    // The keys the screens take.
    {"Escape", "Escape", 0, keys::Esc},
    {"Enter", "Enter", 0, keys::Enter},
    {"Backspace", "Backspace", 0, keys::Backspace},
    {"Tab", "Tab", 0, keys::Tab},
    {"Tab", "Tab", m::Shift, keys::ShiftTab},
    {"Delete", "Delete", 0, keys::Del},
    {"F1", "F1", 0, keys::F1},
    {"F2", "F2", 0, keys::F2},
    {"F6", "F6", 0, keys::F6},
    {"F7", "F7", 0, keys::F7},
    {"PageUp", "PageUp", 0, keys::PgUp},
    {"PageDown", "PageDown", 0, keys::PgDn},
    // Main-row and keypad digits are different keys.
    {"Digit1", "1", 0, 0x0231},
    {"Digit9", "9", 0, 0x0A39},
    {"Digit0", "0", 0, 0x0B30},
    {"Numpad3", "3", 0, keys::Keypad3},
    {"Numpad9", "9", 0, keys::Keypad9},
    {"Numpad0", "0", 0, 0x5230},
    {"Numpad1", "1", 0, 0x4F31},
    {"NumpadDecimal", ".", 0, 0x532E},
    {"NumpadEnter", "Enter", 0, 0xE00D},
    {"Numpad3", "3", m::Shift, keys::Keypad3},  // Shift with NumLock off types the digit
    // With NumLock off the keypad keys are the keys they name.
    {"Numpad3", "PageDown", 0, keys::PgDn},
    {"Numpad9", "PageUp", 0, keys::PgUp},
    {"NumpadDecimal", "Delete", 0, keys::Del},
    // Letters and other characters carry their key's scan code.
    {"KeyA", "a", 0, 0x1E61},
    {"KeyA", "A", m::Shift, 0x1E41},
    {"KeyZ", "z", 0, 0x2C7A},
    {"Space", " ", 0, 0x3920},
    {"Digit1", "!", m::Shift, 0x0221},
    {"Slash", "/", 0, 0x352F},
    // Characters beyond ASCII: their code page 437 byte, or no code at all.
    {"KeyE", "\xC3\xA9", 0, 0x0082},   // e acute
    {"Digit2", "\xE2\x82\xAC", 0, U},  // euro sign
    // AltGr characters are characters, not shortcuts.
    {"KeyQ", "@", m::Ctrl | m::Alt | m::AltGraph, 0x0340},
    // Other keys a terminal also delivers, refused by the screens.
    {"ArrowUp", "ArrowUp", 0, 0x4800},
    {"ArrowLeft", "ArrowLeft", 0, 0x4B00},
    {"Home", "Home", 0, 0x4700},
    {"End", "End", 0, 0x4F00},
    {"Insert", "Insert", 0, 0x5200},
    // Shift does not change Enter, Backspace or Esc.
    {"Enter", "Enter", m::Shift, keys::Enter},
    {"Backspace", "Backspace", m::Shift, keys::Backspace},
    {"Escape", "Escape", m::Shift, keys::Esc},
    // Ctrl with a letter is its control code, as from a terminal...
    {"KeyA", "a", m::Ctrl, keys::CtrlA},
    {"KeyS", "s", m::Ctrl, 0x1F13},
    {"KeyZ", "z", m::Ctrl, 0x2C1A},
    {"KeyH", "h", m::Ctrl, keys::Backspace},  // the same byte in a terminal
    {"KeyM", "m", m::Ctrl, keys::Enter},
    {"KeyA", "A", m::Ctrl, keys::CtrlA},  // Caps Lock
    // ...but for the browser's own shortcuts.
    {"KeyC", "c", m::Ctrl, std::nullopt},
    {"KeyV", "v", m::Ctrl, std::nullopt},
    {"KeyF", "f", m::Ctrl, std::nullopt},
    {"KeyR", "r", m::Ctrl, std::nullopt},
    {"KeyW", "w", m::Ctrl, std::nullopt},
    {"KeyI", "I", m::Ctrl | m::Shift, std::nullopt},
    {"Digit1", "1", m::Ctrl, std::nullopt},
    {"Equal", "=", m::Ctrl, std::nullopt},
    {"KeyA", "a", m::Ctrl | m::Alt, std::nullopt},
    {"KeyA", "a", m::Meta, std::nullopt},
    {"KeyR", "r", m::Meta, std::nullopt},
    {"F5", "F5", m::Ctrl, std::nullopt},
    {"F6", "F6", m::Ctrl, std::nullopt},  // the page's key out of the screen
    // Keys no screen takes keep their browser action: function keys...
    {"F3", "F3", 0, std::nullopt},
    {"F4", "F4", 0, std::nullopt},
    {"F5", "F5", 0, std::nullopt},
    {"F8", "F8", 0, std::nullopt},
    {"F9", "F9", 0, std::nullopt},
    {"F10", "F10", 0, std::nullopt},
    {"F11", "F11", 0, std::nullopt},
    {"F12", "F12", 0, std::nullopt},
    {"F5", "F5", m::Shift, std::nullopt},
    // ...Alt with anything (back, forward, the menus)...
    {"ArrowLeft", "ArrowLeft", m::Alt, std::nullopt},
    {"Home", "Home", m::Alt, std::nullopt},
    {"KeyD", "d", m::Alt, std::nullopt},
    {"KeyX", "x", m::Alt, std::nullopt},
    {"Digit1", "1", m::Alt, std::nullopt},
    {"F7", "F7", m::Alt, std::nullopt},
    {"Tab", "Tab", m::Shift | m::Alt, std::nullopt},
    {"Numpad3", "3", m::Alt, std::nullopt},
    // ...and the shifted function and editing keys, which a terminal sends
    // as sequences no screen has a code for.
    {"F1", "F1", m::Shift, std::nullopt},
    {"F6", "F6", m::Shift, std::nullopt},
    {"F10", "F10", m::Shift, std::nullopt},
    {"Delete", "Delete", m::Shift, std::nullopt},
    {"PageDown", "PageDown", m::Shift, std::nullopt},
    {"ArrowLeft", "ArrowLeft", m::Shift, std::nullopt},
    {"ShiftLeft", "Shift", m::Shift, std::nullopt},
    {"ControlLeft", "Control", m::Ctrl, std::nullopt},
    {"NumLock", "NumLock", 0, std::nullopt},
    {"Quote", "Dead", 0, std::nullopt},
    {"", "Unidentified", 0, std::nullopt},
    {"", "", 0, std::nullopt},
};

TEST(WebKeys, PressesGiveTheTerminalsCodes) {
  for (const Press& p : kPresses) {
    const std::optional<uint16_t> got = web_key(p.code, p.key, p.mods);
    EXPECT_EQ(got, p.want) << p.code << " / " << p.key << " / mods " << p.mods;
  }
}

// The bytes themselves, as an xterm sends them: a press built in pieces (the
// keypad's ESC O and its final) must come out whole, and a shifted sequence,
// which is told by its first byte, must stay the browser's.
TEST(WebKeys, PressesGiveAnXtermsBytes) {
  const struct {
    const char* code;
    const char* key;
    unsigned mods;
    std::optional<std::string> bytes;
  } cases[] = {
      {"Numpad3", "3", 0, "\x1bOs"},          {"Numpad3", "3", m::Shift, "\x1bOs"},
      {"NumpadEnter", "Enter", 0, "\x1bOM"},  {"F1", "F1", 0, "\x1bOP"},
      {"Tab", "Tab", m::Shift, "\x1b[Z"},     {"KeyX", "X", m::Shift, "X"},
      {"F1", "F1", m::Shift, std::nullopt},   {"Delete", "Delete", m::Shift, std::nullopt},
      {"Numpad3", "3", m::Alt, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(web_key_bytes(c.code, c.key, c.mods), c.bytes)
        << c.code << " / " << c.key << " / mods " << c.mods;
}

// Every press the program gets is one key: its bytes never decode to more.
TEST(WebKeys, EveryPressIsOneKey) {
  for (const Press& p : kPresses) {
    const std::optional<std::string> bytes = web_key_bytes(p.code, p.key, p.mods);
    if (!bytes) continue;
    KeyDecoder d;
    for (char c : *bytes) d.add(static_cast<uint8_t>(c));
    d.timeout();
    int n = 0;
    while (d.has_key()) {
      d.take_key();
      ++n;
    }
    EXPECT_EQ(n, 1) << p.code << " / " << p.key << " / mods " << p.mods;
  }
}

}  // namespace
}  // namespace korvalen
