// Shared fixture for the screen tests: a program on the in-memory console,
// fed scripted keys, read back cell by cell.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/key_decoder.h"
#include "console/virtual_console.h"
#include "flow/startup.h"
#include "program/program.h"

namespace korvalen::testing {

namespace k = keys;

struct Session {
  Session() = default;
  // The program keeps a reference to the console: a session stays put.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  VirtualConsole con;
  std::unique_ptr<Program> p = std::make_unique<Program>(con);
  bool ended = false;
  int status = -1;
  bool ran_ = false;

  // Runs the program over the keys scripted so far. Returns normally when the
  // keys run out (the program is waiting for the next one) or it has ended.
  // A run cannot be resumed: script every key first.
  Session& go() {
    if (ran_) ADD_FAILURE() << "a session runs once";
    ran_ = true;
    if (const std::optional<int> s = run_scripted(*p, con)) {
      status = *s;
      ended = true;
    }
    return *this;
  }
  Session& keys(std::initializer_list<uint16_t> ks) {
    con.push_keys(ks);
    return *this;
  }
  Session& type(const std::string& s) {
    con.type(s);
    return *this;
  }

  // Row r and column c counted from 1, as the screens are described.
  std::string row(int r) const { return con.screen().row_text(r - 1); }
  // Text starting at row r, column c.
  std::string at(int r, int c, size_t n) const { return row(r).substr(static_cast<size_t>(c - 1), n); }
  uint8_t cell(int r, int c) const { return con.screen().ch(r - 1, c - 1); }
  std::pair<int, int> cursor() const { return {con.screen().row() + 1, con.screen().col() + 1}; }
  std::string message() const { return con.ended() ? con.ended()->message : std::string(); }
};

inline std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Where each screen of the user-picks path is reached from a fresh start.
inline constexpr const char* TO_Z = "1";
inline constexpr const char* TO_A = "12";
inline constexpr const char* TO_D9 = "129";

}  // namespace korvalen::testing
