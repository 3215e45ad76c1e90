// What a key press on the web page gives the program. The page reports the
// KeyboardEvent's `code` (the physical key), `key` (what it types) and
// modifiers; the key is turned into the bytes a terminal sends for it and
// decoded by the terminal's own KeyDecoder, so both consoles give every key
// the same code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvalen {

namespace web_mod {
constexpr unsigned Shift = 1;
constexpr unsigned Ctrl = 2;
constexpr unsigned Alt = 4;
constexpr unsigned Meta = 8;
constexpr unsigned AltGraph = 16;
}  // namespace web_mod

// The bytes a terminal would send for the key press, or nothing when the
// press is the browser's own: a key no screen takes keeps its browser action
// (modifier keys alone, the browser's Ctrl shortcuts, Alt and Meta with
// anything, F3-F5 and F8-F12, shifted function and editing keys, dead keys).
std::optional<std::string> web_key_bytes(std::string_view code, std::string_view key, unsigned mods);

// The key code the program reads for the key press, or nothing as above.
std::optional<uint16_t> web_key(std::string_view code, std::string_view key, unsigned mods);

}  // namespace korvalen
