// The keys typed ahead, as a PC's keyboard buffer holds them: at most
// kSize wait, and when more come the oldest waiting ones are dropped. Both
// doors keep their waiting keys in one, so that a key held down during a
// message behaves the same in the terminal and in the page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvalen {

class TypeAhead {
 public:
  static constexpr std::size_t kSize = 15;

  void push(uint16_t key) {
    if (waiting_ == kSize) {
      first_ = (first_ + 1) % kSize;
      --waiting_;
    }
    keys_[(first_ + waiting_++) % kSize] = key;
  }
  bool empty() const { return waiting_ == 0; }
  std::size_t size() const { return waiting_; }
  // The oldest waiting key; 0 when none waits.
  uint16_t take() {
    if (waiting_ == 0) return 0;
    const uint16_t k = keys_[first_];
    first_ = (first_ + 1) % kSize;
    --waiting_;
    return k;
  }
  bool contains(uint16_t key) const {
    for (std::size_t i = 0; i < waiting_; ++i)
      if (keys_[(first_ + i) % kSize] == key) return true;
    return false;
  }
  void clear() { first_ = waiting_ = 0; }

 private:
  // A ring: no memory is taken or given back per key.
  std::array<uint16_t, kSize> keys_{};
  std::size_t first_ = 0;
  std::size_t waiting_ = 0;
};

}  // namespace korvalen
