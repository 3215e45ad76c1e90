#include "console/console.h"

#include <array>

namespace korvalen {

namespace {

// The bytes that end a run of text: the end mark, and the controls that act
// rather than land in a cell.
constexpr std::array<bool, 256> Stops = [] {
  std::array<bool, 256> s{};
  for (uint8_t c : {'$', '\r', '\n', '\b', '\t'}) s[c] = true;
  return s;
}();

}  // namespace

void Console::write_string(const uint8_t* text) {
  // Runs of bytes that only land in cells go in at once; the rest act.
  const uint8_t* p = text;
  while (*p != '$') {
    const uint8_t* q = p;
    while (!Stops[*q]) ++q;
    if (q == p) {
      screen_.teletype(*p++);
      continue;
    }
    screen_.put_glyphs(p, static_cast<size_t>(q - p));
    p = q;
  }
}

Next Console::next() {
  while (!holds_.empty()) {
    HeldFrame& h = holds_.front();
    if (!h.over(ticks())) {
      const bool begins = !hold_begun_;
      hold_begun_ = true;
      return {Next::Hold, &h, begins};
    }
    holds_.erase(holds_.begin());
    hold_begun_ = false;
  }
  if (ended_) return {Next::End};
  // Drawn before every key, typed ahead or not, so that no message or blink
  // is skipped.
  if (!drawn_) {
    drawn_ = true;
    return {Next::Draw};
  }
  return {Next::Feed};
}

void Console::feed(uint16_t key) {
  drawn_ = false;
  if (program_) program_(key);
}

long long HeldFrame::ms_left(long long ms_of_day) const {
  const uint32_t now = Console::ticks_of_day(ms_of_day);
  if (over(now)) return 0;
  // Past midnight since the start, the time of day counts on from the start's day.
  if (now < start) ms_of_day += MsPerDay;
  // The first millisecond whose tick count ends the pause.
  const long long end_tick = static_cast<long long>(start) + ticks + 1;
  const long long end_ms = (end_tick * MsPerDay + TicksPerDay - 1) / TicksPerDay;
  return end_ms > ms_of_day ? end_ms - ms_of_day : 1;
}

}  // namespace korvalen
