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

std::optional<int> VirtualConsole::run() {
  for (;;) {
    const Next n = next();
    switch (n.what) {
      case Next::Hold:
        if (n.begins && on_hold) on_hold(*n.held);
        break;
      case Next::Draw:  // the cell model is the picture
        break;
      case Next::Feed: {
        const std::optional<uint16_t> key = next_key();
        if (!key) return std::nullopt;
        feed(*key);
        break;
      }
      case Next::End:
        return ended()->status;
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
