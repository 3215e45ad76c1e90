// The decoder's memory under floods of input, counted by this binary's own
// operator new. It has a binary to itself: a replaced global operator new
// would turn off the sanitizers' new/delete checks for every other test.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "terminal_key_strings.h"

// Heap bytes in use, counted by the program's own operator new, so that a
// test can see how much memory the decoder holds while it works.
namespace {
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void* counted_new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  const long long now = g_live += static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak;
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void counted_delete(void* p) noexcept {
  if (p == nullptr) return;
  g_live -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
long long live_bytes() { return g_live; }
long long peak_bytes() { return g_peak; }
void reset_peak() { g_peak = g_live.load(); }
}  // namespace

void* operator new(std::size_t n) { return counted_new(n); }
void* operator new[](std::size_t n) { return counted_new(n); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }

namespace korvalen {
namespace {

using testing::CapString;
using testing::kTerminalKeyStrings;
using testing::TerminalKeyStrings;

#define ESC "\x1b"

// The decoder as the terminal console sets it up for a terminal type.
void learn_terminal(KeyDecoder& d, std::string_view term) {
  for (const TerminalKeyStrings& t : kTerminalKeyStrings) {
    if (term != t.term) continue;
    d.learn_terminfo([&t](const char* cap) -> const char* {
      for (const CapString& c : t.caps)
        if (std::string_view(cap) == c.cap) return c.bytes;
      return nullptr;
    });
    return;
  }
  ADD_FAILURE() << "no key strings for " << term;
}

// Whatever comes, and however long nobody reads a key, the decoder's memory
// stays what a few keys and one sequence need.
TEST(KeyDecoder, MemoryStaysFlatUnderAnyInput) {
  std::mt19937 rng(17);
  std::string noise(8 << 20, '\0');
  for (char& b : noise) b = static_cast<char>(rng());
  std::string sequences;
  // clang-format off
  while (sequences.size() < (8 << 20)) sequences += ESC "[1;5A" ESC "[M !!" ESC "[" "\xc3\xa9" "1" ESC "OP";
  // clang-format on
  const struct {
    const char* name;
    std::string bytes;
    const char* term;  // learnt first, if any
  } cases[] = {
      {"8 MiB pasted", ESC "[200~" + std::string(8 << 20, 'x') + ESC "[201~", nullptr},
      {"8 MiB pasted, never ended", ESC "[200~" + std::string(8 << 20, 'x'), nullptr},
      {"8 MiB typed", std::string(8 << 20, '1'), nullptr},
      {"8 MiB of sequences", sequences, "cons25"},
      {"8 MiB of noise", noise, "xterm"},
      {"one endless parameter list", ESC "[" + std::string(8 << 20, ';'), nullptr},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    if (c.term != nullptr) learn_terminal(d, c.term);
    const long long before = live_bytes();
    reset_peak();
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      d.add(static_cast<uint8_t>(c.bytes[i]));
      if (i % 4096 == 0) d.timeout();
    }
    EXPECT_LT(peak_bytes() - before, 4096) << c.name;
    std::size_t waiting = 0;
    for (; d.has_key(); d.take_key()) ++waiting;
    EXPECT_LE(waiting, KeyDecoder::kTypeAhead) << c.name;
  }
}

}  // namespace
}  // namespace korvalen
