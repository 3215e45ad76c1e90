#include "doors/web/web_keys.h"

#include "console/key_decoder.h"

namespace korvalen {
namespace {

struct Named {
  std::string_view key;    // KeyboardEvent.key
  std::string_view bytes;  // what an xterm sends for it
};

// Keys with a name rather than a character, as an xterm in application keypad
// mode sends them. The function keys no screen takes (F3-F5, F8-F12) are left
// out: they keep their meaning in the browser (find, reload, menu, ...).
constexpr Named kNamed[] = {
    {"Escape", "\x1b"},       {"Enter", "\r"},         {"Backspace", "\x7f"}, {"Tab", "\t"},
    {"Delete", "\x1b[3~"},    {"Insert", "\x1b[2~"},   {"Home", "\x1b[1~"},   {"End", "\x1b[4~"},
    {"PageUp", "\x1b[5~"},    {"PageDown", "\x1b[6~"}, {"ArrowUp", "\x1b[A"}, {"ArrowDown", "\x1b[B"},
    {"ArrowRight", "\x1b[C"}, {"ArrowLeft", "\x1b[D"}, {"F1", "\x1bOP"},      {"F2", "\x1bOQ"},
    {"F6", "\x1b[17~"},       {"F7", "\x1b[18~"},
};

// Keypad keys that type a character, by KeyboardEvent.code, as the final byte
// of their application keypad sequence (ESC O <final>).
struct Keypad {
  std::string_view code;
  char final;
};
constexpr Keypad kKeypad[] = {
    {"Numpad0", 'p'},     {"Numpad1", 'q'},        {"Numpad2", 'r'},       {"Numpad3", 's'},
    {"Numpad4", 't'},     {"Numpad5", 'u'},        {"Numpad6", 'v'},       {"Numpad7", 'w'},
    {"Numpad8", 'x'},     {"Numpad9", 'y'},        {"NumpadDecimal", 'n'}, {"NumpadMultiply", 'j'},
    {"NumpadAdd", 'k'},   {"NumpadSubtract", 'm'}, {"NumpadDivide", 'o'},  {"NumpadEnter", 'M'},
    {"NumpadEqual", 'X'}, {"NumpadComma", 'l'},
};

// Ctrl with these letters keeps its meaning in the browser: copy, paste, cut,
// find, reload, print, the address bar, and new, closed and quit windows.
constexpr std::string_view kBrowserCtrlLetters = "cvxfrplwtnq";

// One Unicode character, or 0 when `key` is not exactly one.
char32_t single_char(std::string_view key) {
  if (key.empty()) return 0;
  const auto b = static_cast<uint8_t>(key[0]);
  const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (key.size() != len) return 0;
  char32_t cp = len == 1 ? b : b & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) cp = cp << 6 | (static_cast<uint8_t>(key[i]) & 0x3F);
  return cp;
}

const Named* find_named(std::string_view key) {
  for (const Named& n : kNamed)
    if (key == n.key) return &n;
  return nullptr;
}

char find_keypad(std::string_view code) {
  for (const Keypad& k : kKeypad)
    if (code == k.code) return k.final;
  return 0;
}

}  // namespace

std::optional<std::string> web_key_bytes(std::string_view code, std::string_view key, unsigned mods) {
  if ((mods & web_mod::AltGraph) != 0) mods &= ~(web_mod::Ctrl | web_mod::Alt);
  if (mods == web_mod::Ctrl) {
    // Ctrl with a letter is the letter's control code, as in a terminal, but
    // for the browser's own clipboard, find, print, reload and window keys.
    const char32_t c = single_char(key) | 0x20;
    if (c >= 'a' && c <= 'z' && kBrowserCtrlLetters.find(static_cast<char>(c)) == std::string_view::npos)
      return std::string(1, static_cast<char>(c & 0x1F));
    return std::nullopt;
  }
  // Other Ctrl, Alt and Meta combinations (developer tools, zoom, back,
  // the menus, ...) as well: no screen takes any of them.
  if ((mods & (web_mod::Ctrl | web_mod::Alt | web_mod::Meta)) != 0) return std::nullopt;
  bool shift = (mods & web_mod::Shift) != 0;

  std::string bytes;
  if (key == "Tab" && shift) {
    bytes = "\x1b[Z";
    shift = false;  // part of the key itself
  } else if ((single_char(key) != 0 || key == "Enter") && find_keypad(code) != 0) {
    // The keypad in application mode whenever it types a character (NumLock
    // on); with NumLock off its keys name themselves (PageDown, ...).
    bytes = std::string("\x1bO") + find_keypad(code);
    shift = false;  // it typed the character with or without Shift
  } else if (const Named* n = find_named(key)) {
    bytes = n->bytes;
  } else if (single_char(key) != 0) {
    bytes = key;
  } else {
    return std::nullopt;
  }
  // A terminal sends a shifted sequence (Shift-F1, Shift-Delete) with the
  // modifier as a parameter, which no screen takes: it stays the browser's
  // (Shift-F6 moves focus, Shift-arrows select). A single byte is sent as it
  // is.
  if (shift && bytes.size() > 1 && bytes[0] == '\x1b') return std::nullopt;
  return bytes;
}

std::optional<uint16_t> web_key(std::string_view code, std::string_view key, unsigned mods) {
  const std::optional<std::string> bytes = web_key_bytes(code, key, mods);
  if (!bytes) return std::nullopt;
  KeyDecoder decoder;
  for (char c : *bytes) decoder.add(static_cast<uint8_t>(c));
  // The whole press is there: nothing more will come for it.
  decoder.timeout();
  return decoder.take_key();
}

}  // namespace korvalen
