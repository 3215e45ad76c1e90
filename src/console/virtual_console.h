// An in-memory console, for tests and for the command line's one-shot split:
// scripted keys and ticks, a settable equipment word and memory-resize
// result, and an observable termination.
#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "console/console.h"

namespace korvalen {

class VirtualConsole : public Console {
 public:
  void push_key(uint16_t key) { keys_.push_back(key); }
  void push_keys(std::initializer_list<uint16_t> keys) { keys_.insert(keys_.end(), keys); }
  // Each character as the key a US keyboard gives for it ("245\r").
  void type(const std::string& text);
  size_t keys_left() const { return keys_.size(); }

  // Tick counts handed out in order; when they run out each read advances the
  // last count by one.
  void push_ticks(std::initializer_list<uint32_t> ticks) { ticks_.insert(ticks_.end(), ticks); }
  void set_equipment(uint16_t word) { equipment_ = word; }
  void set_resize_result(uint16_t code) { resize_result_ = code; }

  // Called before every key is handed out, with the key.
  std::function<void(uint16_t)> on_key;
  // Called with each held frame as it begins to be shown.
  std::function<void(const HeldFrame&)> on_hold;

  // The in-memory door: the program, once started, driven through next()
  // over the scripted keys and ticks; each held frame is shown to its end
  // by reading the tick count until it is over. The exit status once the
  // program has ended; none when the script ran out first.
  std::optional<int> run();
  // The next scripted key (what run() feeds); none when the script has run out.
  std::optional<uint16_t> next_key();

  uint16_t equipment() const override { return equipment_; }
  uint32_t ticks() override;
  uint16_t resize_memory(uint16_t, uint16_t paragraphs) override {
    last_resize_ = paragraphs;
    return resize_result_;
  }

  uint16_t last_resize() const { return last_resize_; }
  uint32_t tick_reads() const { return tick_reads_; }
  uint32_t key_reads() const { return key_reads_; }

 private:
  std::deque<uint16_t> keys_;
  std::deque<uint32_t> ticks_;
  uint32_t last_tick_ = 1000;
  uint32_t tick_reads_ = 0;
  uint32_t key_reads_ = 0;
  uint16_t equipment_ = 0x20;
  uint16_t resize_result_ = 0;
  uint16_t last_resize_ = 0;
};

}  // namespace korvalen
