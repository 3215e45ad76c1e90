/*
 * Reaches the terminfo database through curses, whose functions work on one global description,
 * cur_term. load sets it, and the other terminfo functions and from_terminfo read it, so load
 * comes first. from_terminfo copies the strings out with their padding removed, so a Capabilities
 * outlives unload. Its fill and least then remember what they work out.
 */
#include "doors/term/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstring>

namespace korvalen {

namespace {

// In the order of Cap.
const char* const Names[] = {"cup", "clear", "el",   "el1",  "ed",    "hpa",   "vpa",  "cuf",  "cub",
                             "cud", "cuu",   "cuf1", "cub1", "cud1",  "cuu1",  "il",   "il1",  "dl",
                             "dl1", "ich",   "dch",  "dch1", "smcup", "rmcup", "smkx", "rmkx", "sgr0"};
// Checks the count only: two names swapped would still compile.
static_assert(std::size(Names) == static_cast<size_t>(Cap::Count));

// Padding ("$<5>", "$<50/>") is delay for real hardware at low speeds, which
// a terminal of today needs none of and which tiparm leaves in the string.
std::string without_padding(const char* s) {
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      // A "$<" that is never closed stays as text. Otherwise p lands on the '>' and the loop steps
      // past it: "ab$<50>c" gives "abc".
      if (const char* end = std::strchr(p, '>'); end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

}  // namespace

namespace terminfo {

bool load(const char* type, int fd, std::string& why) {
  use_env(FALSE);
  int err = 0;
  // With &err given, setupterm returns on failure instead of printing a message and exiting.
  if (setupterm(type, fd, &err) != OK) {
    why = std::string("unknown terminal type '") + type + "'";
    return false;
  }
  return true;
}

void unload() { del_curterm(cur_term); }

int number(const char* name) { return tigetnum(const_cast<char*>(name)); }

const char* string(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  // tigetstr gives -1 for a name that is no string capability and null for an absent one.
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

bool has_colour() {
  const auto has = [](const char* name) {
    const char* s = string(name);
    return s != nullptr && !without_padding(s).empty();
  };
  return number("colors") > 0 && number("pairs") > 0 &&
         ((has("setaf") && has("setab")) || (has("setf") && has("setb")) || has("scp"));
}

}  // namespace terminfo

const char* Capabilities::name(Cap c) { return Names[static_cast<size_t>(c)]; }

Capabilities Capabilities::from_terminfo() {
  // Read straight from the description loaded (term.h's names for its
  // fields), in the order of Cap: tigetstr would look each name up.
  const char* const strings[] = {
      cursor_address,   clear_screen,       clr_eol,           clr_bol,          clr_eos,
      column_address,   row_address,        parm_right_cursor, parm_left_cursor, parm_down_cursor,
      parm_up_cursor,   cursor_right,       cursor_left,       cursor_down,      cursor_up,
      parm_insert_line, insert_line,        parm_delete_line,  delete_line,      parm_ich,
      parm_dch,         delete_character,   enter_ca_mode,     exit_ca_mode,     keypad_xmit,
      keypad_local,     exit_attribute_mode};
  static_assert(std::size(strings) == static_cast<size_t>(Cap::Count));
  Capabilities caps;
  for (size_t i = 0; i < caps.strings_.size(); ++i) {
    const char* s = strings[i];
    if (s != nullptr && s != reinterpret_cast<const char*>(-1)) caps.strings_[i] = without_padding(s);
  }
  // term.h marks an absent or cancelled flag with a negative value, so a test for nonzero would
  // take it as set.
  caps.am = auto_right_margin > 0;
  caps.xenl = eat_newline_glitch > 0;
  return caps;
}

std::optional<Capabilities> Capabilities::of_type(const std::string& type) {
  TERMINAL* const before = cur_term;
  int err = 0;
  if (setupterm(type.c_str(), -1, &err) != OK) {
    set_curterm(before);
    return std::nullopt;
  }
  Capabilities caps = from_terminfo();
  // set_curterm returns the description it replaces, here the temporary one. Its strings must be
  // copied before it is freed.
  del_curterm(set_curterm(before));
  return caps;
}

Capabilities::Capabilities(std::vector<std::pair<Cap, std::string>> strings, bool am_, bool xenl_)
    : am(am_), xenl(xenl_) {
  for (auto& cap : strings) strings_[static_cast<size_t>(cap.first)] = std::move(cap.second);
}

std::string_view Capabilities::fill(Cap c, int a, int b) const {
  const std::string& s = str(c);
  // Each parameter has 12 bits of the key: a of 4 and b of 9 give 0x4009 below the Cap. A larger b
  // would run into a.
  if (s.empty() || a < 0 || b < 0 || a > 0xFFF || b > 0xFFF) return {};
  const uint32_t key =
      static_cast<uint32_t>(c) << 24 | static_cast<uint32_t>(a) << 12 | static_cast<uint32_t>(b);
  auto it = filled_.find(key);
  if (it == filled_.end()) {
    const char* t = tiparm(s.c_str(), a, b);
    // tiparm reuses its buffer, so the result is copied. Map entries stay put as others are added,
    // which keeps views returned earlier valid.
    it = filled_.emplace(key, t != nullptr ? t : "").first;
  }
  return it->second;
}

size_t Capabilities::least(Cap c) const {
  int& n = least_[static_cast<size_t>(c)];
  // A missing string is remembered as 0, so has must tell it from a short one.
  if (n < 0) n = static_cast<int>(fill(c, 0, 0).size());
  return static_cast<size_t>(n);
}

std::string Capabilities::clear_or_home() const {
  // ed erases from the cursor on, so home goes first.
  return has(Cap::clear) ? str(Cap::clear) : std::string(fill(Cap::cup, 0, 0)) + str(Cap::ed);
}

}  // namespace korvalen
