// The terminal's description from the terminfo database: the terminal type
// loaded, and the capabilities that the terminal door uses, by their
// terminfo names, in one table; the parametrised ones filled in by tiparm
// once for each set of parameters. The only file that includes term.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvalen {

// The terminal type in use, loaded once for the whole program.
namespace terminfo {

// Loads the description of terminal type `type` for the terminal on fd
// (setupterm). The window's size is never taken from LINES or COLUMNS, which
// may be stale. False, why saying so, where the database has no such type.
bool load(const char* type, int fd, std::string& why);
// Lets go of the description loaded.
void unload();
// A number of the type loaded (lines, cols): 0 or less where it has none.
int number(const char* name);
// The type loaded shows colours: colors and pairs, and a way to set them
// (setaf and setab, setf and setb, or scp).
bool has_colour();
// A string of the type loaded as the database holds it (the key strings the
// decoder learns); null where it has none.
const char* string(const char* name);

}  // namespace terminfo

enum class Cap {
  cup,
  clear,
  el,
  el1,
  ed,
  hpa,
  vpa,
  cuf,
  cub,
  cud,
  cuu,
  cuf1,
  cub1,
  cud1,
  cuu1,
  il,
  il1,
  dl,
  dl1,
  ich,  // ich1 is not used: with smir it may only pad a character inserted
  dch,
  dch1,
  smcup,
  rmcup,
  smkx,
  rmkx,
  sgr0,
  Count
};

class Capabilities {
 public:
  // The strings of the type loaded, without their padding.
  static Capabilities from_terminfo();
  // Those of a terminal type from the terminfo database (tests): nothing
  // where the type is unknown. Leaves the type loaded as it was.
  static std::optional<Capabilities> of_type(const std::string& type);
  // Strings given by hand (tests): those not named are absent.
  Capabilities(std::vector<std::pair<Cap, std::string>> strings, bool am, bool xenl);
  static const char* name(Cap c);

  const std::string& str(Cap c) const { return strings_[static_cast<size_t>(c)]; }
  bool has(Cap c) const { return !str(c).empty(); }
  void set(Cap c, std::string s) { strings_[static_cast<size_t>(c)] = std::move(s); }
  // The string with its parameters filled in by tiparm; empty where the
  // terminal has none. Memoised: the same few are asked for over and over.
  std::string_view fill(Cap c, int a, int b = 0) const;
  // Its length with the smallest parameters, which no other is shorter than.
  size_t least(Cap c) const;
  // clear, or where there is none, home and ed.
  std::string clear_or_home() const;

  bool am = false;    // writing the last column wraps
  bool xenl = false;  // ... but only with the next character (the pending wrap)

 private:
  Capabilities() = default;
  std::array<std::string, static_cast<size_t>(Cap::Count)> strings_;
  mutable std::unordered_map<uint32_t, std::string> filled_;
  mutable std::array<int, static_cast<size_t>(Cap::Count)> least_ = make_unknown();
  static std::array<int, static_cast<size_t>(Cap::Count)> make_unknown() {
    std::array<int, static_cast<size_t>(Cap::Count)> a;
    a.fill(-1);
    return a;
  }
};

}  // namespace korvalen
