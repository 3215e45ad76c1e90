#include "console/virtual_console.h"

#include "console/key_decoder.h"

namespace korvalen {

void VirtualConsole::type(const std::string& text) {
  for (char c : text) keys_.push_back(key_for_char(static_cast<uint8_t>(c)));
}

std::optional<uint16_t> VirtualConsole::next_key() {
  if (keys_.empty()) return std::nullopt;
  uint16_t k = keys_.front();
  keys_.pop_front();
  ++key_reads_;
  if (on_key) on_key(k);
  return k;
}

void VirtualConsole::play_holds() {
  for (; holding(); let_go()) {
    if (on_hold) on_hold(held());
    while (!held().over(ticks())) {
    }
  }
}

uint32_t VirtualConsole::ticks() {
  ++tick_reads_;
  if (!ticks_.empty()) {
    last_tick_ = ticks_.front();
    ticks_.pop_front();
  } else {
    last_tick_ = (last_tick_ + 1) % HeldFrame::TicksPerDay;
  }
  return last_tick_;
}

}  // namespace korvalen
