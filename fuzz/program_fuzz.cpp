// Runs the whole program on the in-memory console with arbitrary keys and
// clock readings, and checks the program's invariants after every key.
//
// Input format (fuzz/make_corpus.py writes seeds in it):
//
//   byte 0    control
//             bits 0-1  the clock:
//                       0  runs by itself from the console's default count
//                       1  three bytes follow, the start count (taken modulo
//                          the ticks of a day); the clock runs on from there
//                       2  each key below is followed by a byte n and then
//                          (n & 3) counts of three bytes each (modulo a day),
//                          handed to the clock when that key is read
//                       3  as 2, but each count is one byte b standing for
//                          the count b - 128 ticks from midnight (wraps)
//             bit 2     monochrome display (equipment 0x30) instead of colour
//             bits 3-7  unused
//   then      keys, two bytes each, low byte first (character, then scan
//             code): any 16-bit value, also ones no keyboard sends. At most
//             kMaxKeys are taken; a trailing odd byte is ignored.
//
// Checked before every key (the previous key is then fully processed) and
// once more when the keys run out:
//   - the program has not ended (it only reads keys while it runs);
//   - with a field table installed, TAPE_FLD < GENE_EX_NBRFLDS and
//     TAPE_CHAR < FDLN of the current field;
//   - the cursor lies inside the 80x25 screen, and on the input screens (not
//     in help) on the cell of the current field and position; on screen j on
//     the answer position; on the results screen after the last maximum;
//   - a results screen shows sr + lr = pt and sr/sm + lr/lm <= 1, and no
//     whole minute could move from the longer to the shorter speed (the
//     shorter time is the largest that fits); everything fits at the
//     shorter speed exactly when pt <= sm, and then lr is 0:00 and sr = pt.
// The run must end with the normal exit; any other ending (the fatal exit
// with its message, the silent guard exit) is a fault and aborts.
//
// Clock readings are kept within a day (0 .. 1,573,039), the only counts the
// time-of-day service delivers: the error-line pause is written for those
// and waits forever on counts it could never see (a start count of
// 0x80000000 keeps every elapsed time negative).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/virtual_console.h"
#include "flow/startup.h"
#include "program/program.h"

namespace {

using korvalen::FieldDescriptor;
using korvalen::Program;
using korvalen::Screen;
using korvalen::VirtualConsole;

constexpr size_t kMaxKeys = 4096;
constexpr uint32_t kTicksPerDay = 1573040;

struct Step {
  uint16_t key;
  uint8_t nticks;
  uint32_t ticks[3];
};

struct Reader {
  const uint8_t* p;
  size_t n;
  bool has(size_t k) const { return n >= k; }
  uint8_t u8() {
    --n;
    return *p++;
  }
  uint16_t u16() {
    uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
    p += 2;
    n -= 2;
    return v;
  }
  uint32_t u24() {
    uint32_t v = static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    p += 3;
    n -= 3;
    return v;
  }
};

std::string key_trace;  // the keys handed out so far, for the failure report

[[noreturn]] void fail(const VirtualConsole& con, const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "\n*** korvalen_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::fprintf(stderr, "keys handed out (%u): %s\n", con.key_reads(), key_trace.c_str());
  std::fprintf(stderr, "screen:\n%s\n", con.screen().to_string().c_str());
  std::fprintf(stderr, "cursor: row %d col %d (from 0)\n", con.screen().row(), con.screen().col());
  std::abort();
}

bool in_help(const Screen& s) { return s.row_text(0).compare(34, 11, "HELP SCREEN") == 0; }

// A time as the screens show it: hours in columns 60-61 (a leading zero shown
// as a blank), ':' in 62, minutes in 63-64; row and columns from 1.
bool read_time(const Screen& s, int row, int& minutes) {
  auto at = [&](int col) { return s.ch(row - 1, col - 1); };
  auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  const uint8_t h1 = at(60), h2 = at(61), colon = at(62), m1 = at(63), m2 = at(64);
  if (!(h1 == ' ' || (h1 >= '1' && h1 <= '9')) || !digit(h2) || colon != ':' || !digit(m1) || !digit(m2))
    return false;
  const int h = (h1 == ' ' ? 0 : h1 - '0') * 10 + (h2 - '0');
  const int m = (m1 - '0') * 10 + (m2 - '0');
  if (m > 59) return false;
  minutes = h * 60 + m;
  return true;
}

// sr/sm + lr/lm <= 1 in whole numbers. A speed whose maximum is 0 can take
// no minutes at all.
bool fits_cassette(long sr, long lr, long sm, long lm) {
  if (sm == 0 && sr != 0) return false;
  if (lm == 0 && lr != 0) return false;
  if (sm == 0) return lr <= lm;
  if (lm == 0) return sr <= sm;
  return sr * lm + lr * sm <= sm * lm;
}

void check_results(const VirtualConsole& con) {
  const Screen& s = con.screen();
  int lr, sr, pt, lm, sm;
  if (!read_time(s, 6, lr) || !read_time(s, 8, sr) || !read_time(s, 15, pt) || !read_time(s, 17, lm) ||
      !read_time(s, 19, sm))
    fail(con, "results screen: a time is not shown as h:mm in columns 60-64 of rows 6, 8, 15, 17, 19");
  char buf[160];
  std::snprintf(buf, sizeof buf, "sr=%d lr=%d pt=%d sm=%d lm=%d (minutes)", sr, lr, pt, sm, lm);
  if (sr + lr != pt) fail(con, "results screen: sr + lr != pt", buf);
  if (!fits_cassette(sr, lr, sm, lm)) fail(con, "results screen: sr/sm + lr/lm > 1", buf);
  if (pt <= sm) {
    // Everything fits at the shorter speed.
    if (lr != 0 || sr != pt) fail(con, "results screen: pt <= sm but not all at the shorter speed", buf);
  } else {
    if (pt > lm) fail(con, "results screen: programme longer than the longer maximum", buf);
    // The shorter time is truncated, never short by a whole minute.
    if (lr > 0 && fits_cassette(sr + 1, lr - 1, sm, lm))
      fail(con, "results screen: one more minute fits at the shorter speed", buf);
  }
}

void check_state(const Program& p, const VirtualConsole& con) {
  if (con.ended()) fail(con, "a key was read after the program ended");
  const Screen& s = con.screen();
  const int row = s.row(), col = s.col();
  if (row < 0 || row >= Screen::Rows || col < 0 || col >= Screen::Cols) fail(con, "cursor off the screen");

  const FieldDescriptor* fd = nullptr;
  if (p.GENE_EX_ADRTBL != nullptr) {
    if (p.TAPE_FLD >= p.GENE_EX_NBRFLDS)
      fail(
          con, "TAPE_FLD out of the field table",
          std::to_string(p.TAPE_FLD) + " >= " + std::to_string(p.GENE_EX_NBRFLDS));
    fd = &p.GENE_EX_ADRTBL[p.TAPE_FLD];
    if (p.TAPE_CHAR >= fd->FDLN)
      fail(
          con, "TAPE_CHAR out of the field", std::to_string(p.TAPE_CHAR) + " >= " + std::to_string(fd->FDLN));
  }

  const uint8_t which = p.TAPE_WHICH_SCRN;
  if (in_help(s)) {
    if (which != 'z' && which != 'a') fail(con, "help shown for a screen without help");
    return;
  }
  auto cursor_at = [&](int r, int c, const char* where) {  // from 1
    if (row != r - 1 || col != c - 1)
      fail(
          con, where,
          "cursor at " + std::to_string(row + 1) + "," + std::to_string(col + 1) + ", expected " +
              std::to_string(r) + "," + std::to_string(c));
  };
  switch (which) {
    case 'j':
      cursor_at(11, 65, "screen j: cursor not on the answer position");
      break;
    case 'z':
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      if (fd == nullptr) fail(con, "input screen without a field table");
      cursor_at(fd->FDROW, fd->FDCOL + p.TAPE_CHAR, "input screen: cursor not on the current field position");
      break;
    case 'e':
      cursor_at(19, 65, "results screen: cursor moved");
      check_results(con);
      break;
    default:
      fail(con, "unknown screen letter", std::to_string(which));
  }
}

void append_key(uint16_t k) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X ", k);
  key_trace += buf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Reader in{data + 1, size - 1};
  const uint8_t control = data[0];
  const int clock = control & 3;

  VirtualConsole con;
  con.set_equipment((control & 4) ? 0x30 : 0x20);
  if (clock == 1) {
    if (!in.has(3)) return 0;
    con.push_ticks({in.u24() % kTicksPerDay});
  }

  std::vector<Step> steps;
  while (steps.size() < kMaxKeys && in.has(2)) {
    Step st{in.u16(), 0, {}};
    if (clock >= 2) {
      if (!in.has(1)) break;
      const int wanted = in.u8() & 3;
      for (int i = 0; i < wanted; ++i) {
        if (clock == 2) {
          if (!in.has(3)) break;
          st.ticks[st.nticks++] = in.u24() % kTicksPerDay;
        } else {
          if (!in.has(1)) break;
          st.ticks[st.nticks++] = (kTicksPerDay - 128 + in.u8()) % kTicksPerDay;
        }
      }
    }
    steps.push_back(st);
    con.push_key(st.key);
  }

  key_trace.clear();
  Program p(con);
  size_t next = 0;
  con.on_key = [&](uint16_t k) {
    check_state(p, con);
    append_key(k);
    if (next < steps.size()) {
      const Step& st = steps[next++];
      for (int i = 0; i < st.nticks; ++i) con.push_ticks({st.ticks[i]});
    }
  };

  const std::optional<int> ended = korvalen::run_scripted(p, con);
  if (!ended) {
    check_state(p, con);  // the last key is fully processed too
    return 0;
  }
  const int status = *ended;
  if (status != 0 || !con.ended() || con.ended()->status != 0) {
    const std::string msg = con.ended() ? con.ended()->message : std::string("(run returned without ending)");
    fail(
        con, "the program did not end with the normal exit",
        "status " + std::to_string(status) + ", message \"" + msg + "\"");
  }
  // The normal exit leaves a blank screen with the cursor in the top-left corner.
  const Screen& s = con.screen();
  for (int r = 0; r < Screen::Rows; ++r)
    for (int c = 0; c < Screen::Cols; ++c)
      if (s.ch(r, c) != ' ' && s.ch(r, c) != 0) fail(con, "normal exit left text on the screen");
  if (s.row() != 0 || s.col() != 0) fail(con, "normal exit left the cursor away from the top-left corner");
  return 0;
}
