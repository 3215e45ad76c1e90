// A stored text with fixed-width slots: one "$"-terminated byte string kept
// whole, each slot a named span inside it. Values are copied into the slots
// before the text is printed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace korvalen {

struct Span {
  uint16_t off = 0;
  uint16_t len = 0;
};

class SlotText {
 public:
  SlotText& lit(std::string_view s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  SlotText& repeat(char c, int n) {
    bytes_.insert(bytes_.end(), static_cast<size_t>(n), static_cast<uint8_t>(c));
    return *this;
  }
  SlotText& blanks(int n) { return repeat(' ', n); }
  SlotText& slot(Span& span, uint16_t len, char fill = '0') {
    span = Span{static_cast<uint16_t>(bytes_.size()), len};
    return repeat(fill, len);
  }
  // Closes the text with its terminator.
  SlotText& end() {
    bytes_.push_back('$');
    return *this;
  }

  uint8_t* at(Span s) { return bytes_.data() + s.off; }
  const uint8_t* text() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace korvalen
