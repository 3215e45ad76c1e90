#include "console/virtual_console.h"

#include "console/key_decoder.h"

namespace korvalen {

void VirtualConsole::type(const std::string& text) {
  for (char c : text) keys_.push_back(key_for_char(static_cast<uint8_t>(c)));
}

uint16_t VirtualConsole::read_key() {
  if (keys_.empty()) throw KeysExhausted{};
  uint16_t k = keys_.front();
  keys_.pop_front();
  ++key_reads_;
  if (on_key) on_key(k);
  return k;
}

uint32_t VirtualConsole::ticks() {
  ++tick_reads_;
  if (!ticks_.empty()) {
    last_tick_ = ticks_.front();
    ticks_.pop_front();
  } else {
    last_tick_ = (last_tick_ + 1) % 1573040;
  }
  return last_tick_;
}

}  // namespace korvalen
