// Feeds arbitrary terminal bytes to the key decoder, with timeouts and whole
// known key sequences spliced in, and checks what comes out.
//
// Input format (fuzz/make_corpus.py writes seeds in it):
//
//   byte 0   control, low 3 bits: the sequences learnt from terminfo first
//            0 none (the built-in grammar alone), 1 xterm, 2 screen and
//            tmux, 3 linux console, 4 rxvt, 5 sequences taken from the input
//            (below), 6 none, with the long filler below, 7 none
//   (5 only) a byte n, then (n % 5) sequences: a length byte L, (L % 8) + 1
//            bytes, and the key as two bytes, low first
//   then     0xFF        timeout (the Esc delay passed with no byte)
//            0xFE k      timeout, then known sequence k (modulo the table
//                        below, of those that hold with the learnt set)
//            0xFD b      the byte b itself (so 0xFC-0xFF can be sent too)
//            0xFC        (control 6 only) inside a paste, the first time:
//                        66 KiB of 'x', which overruns the longest paste the
//                        decoder waits through (64 KiB); otherwise one 'x'.
//                        Kept to one mode and once per input, as it is slow.
//            other b     the byte b
//
// Checks:
//   - never more keys out than bytes in;
//   - a byte below 0x80 other than ESC, fed while nothing is buffered, comes
//     out as exactly one key at once, carrying that character (DEL as
//     Backspace);
//   - a known sequence fed after a timeout (when no paste is open) comes out
//     as exactly one key with its code, and nothing stays buffered.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace {

using korvalen::KeyDecoder;

constexpr uint8_t Xterm = 1, Screen = 2, Linux = 4, Rxvt = 8;
constexpr uint8_t AllTerms = Xterm | Screen | Linux | Rxvt;

// Sequences learnt from terminfo, as the terminal console learns them (the
// capabilities it looks up, with each terminal's strings).
struct Learnt {
  const char* bytes;
  uint16_t key;
  uint8_t terms;
};
const Learnt kLearnt[] = {
    {"\x1bOP", 0x3B00, Xterm | Screen},
    {"\x1bOQ", 0x3C00, Xterm | Screen},
    {"\x1bOR", 0x3D00, Xterm | Screen},
    {"\x1bOS", 0x3E00, Xterm | Screen},
    {"\x1b[[A", 0x3B00, Linux},
    {"\x1b[[B", 0x3C00, Linux},
    {"\x1b[[C", 0x3D00, Linux},
    {"\x1b[[D", 0x3E00, Linux},
    {"\x1b[[E", 0x3F00, Linux},
    {"\x1b[11~", 0x3B00, Rxvt},
    {"\x1b[12~", 0x3C00, Rxvt},
    {"\x1b[13~", 0x3D00, Rxvt},
    {"\x1b[14~", 0x3E00, Rxvt},
    {"\x1b[15~", 0x3F00, Xterm | Screen | Rxvt},
    {"\x1b[17~", 0x4000, AllTerms},
    {"\x1b[18~", 0x4100, AllTerms},
    {"\x1b[19~", 0x4200, AllTerms},
    {"\x1b[20~", 0x4300, AllTerms},
    {"\x1b[21~", 0x4400, AllTerms},
    {"\x1b[3~", 0x5300, AllTerms},
    {"\x1b[Z", 0x0F00, Xterm | Screen | Rxvt},
    {"\x1b\t", 0x0F00, Linux},
    {"\x1b[5~", 0x4900, AllTerms},
    {"\x1b[6~", 0x5100, AllTerms},
    {"\x1bOH", 0x4700, Xterm},
    {"\x1bOF", 0x4F00, Xterm},
    {"\x1b[1~", 0x4700, Screen | Linux},
    {"\x1b[4~", 0x4F00, Screen | Linux},
    {"\x1b[7~", 0x4700, Rxvt},
    {"\x1b[8~", 0x4F00, Rxvt},
    {"\x1b[2~", 0x5200, AllTerms},
    {"\x1bOA", 0x4800, Xterm | Screen},
    {"\x1bOB", 0x5000, Xterm | Screen},
    {"\x1bOD", 0x4B00, Xterm | Screen},
    {"\x1bOC", 0x4D00, Xterm | Screen},
    {"\x1b[A", 0x4800, Linux | Rxvt},
    {"\x1b[B", 0x5000, Linux | Rxvt},
    {"\x1b[D", 0x4B00, Linux | Rxvt},
    {"\x1b[C", 0x4D00, Linux | Rxvt},
};

// Whole sequences the tested terminals send, each one key. `terms` limits an
// entry to runs that learnt that terminal's sequences; 0 means always.
struct Known {
  const char* bytes;
  size_t len;
  uint16_t key;
  uint8_t only_with;
};
#define K(s, key) {s, sizeof(s) - 1, key, 0}
// clang-format off
const Known kKnown[] = {
    // Function keys: xterm and the multiplexers, rxvt, the Linux console.
    K("\x1bOP", 0x3B00), K("\x1b[11~", 0x3B00), K("\x1b[[A", 0x3B00),
    K("\x1bOQ", 0x3C00), K("\x1b[12~", 0x3C00), K("\x1b[[B", 0x3C00),
    K("\x1bOR", 0x3D00), K("\x1b[13~", 0x3D00), K("\x1b[[C", 0x3D00),
    K("\x1bOS", 0x3E00), K("\x1b[14~", 0x3E00), K("\x1b[[D", 0x3E00),
    K("\x1b[15~", 0x3F00), K("\x1b[[E", 0x3F00),
    K("\x1b[17~", 0x4000), K("\x1b[18~", 0x4100), K("\x1b[19~", 0x4200),
    K("\x1b[20~", 0x4300), K("\x1b[21~", 0x4400), K("\x1b[23~", 0x8500), K("\x1b[24~", 0x8600),
    // Editing and paging keys.
    K("\x1b[3~", 0x5300), K("\x1b[Z", 0x0F00), K("\x1b[5~", 0x4900), K("\x1b[6~", 0x5100),
    K("\x1b[2~", 0x5200), K("\x1b[1~", 0x4700), K("\x1b[4~", 0x4F00), K("\x1b[7~", 0x4700),
    K("\x1b[8~", 0x4F00), K("\x1b[H", 0x4700), K("\x1b[F", 0x4F00), K("\x1bOH", 0x4700),
    K("\x1bOF", 0x4F00),
    // Cursor keys, normal and application mode.
    K("\x1b[A", 0x4800), K("\x1b[B", 0x5000), K("\x1b[C", 0x4D00), K("\x1b[D", 0x4B00),
    K("\x1bOA", 0x4800), K("\x1bOB", 0x5000), K("\x1bOC", 0x4D00), K("\x1bOD", 0x4B00),
    // The application keypad, 0 to 9: keypad scan codes with the digit.
    K("\x1bOp", 0x5230), K("\x1bOq", 0x4F31), K("\x1bOr", 0x5032), K("\x1bOs", 0x5133),
    K("\x1bOt", 0x4B34), K("\x1bOu", 0x4C35), K("\x1bOv", 0x4D36), K("\x1bOw", 0x4737),
    K("\x1bOx", 0x4838), K("\x1bOy", 0x4939),
    // Keys with modifiers, mouse reports and pastes: one key without a code.
    K("\x1b[1;2P", 0x0000), K("\x1b[15;2~", 0x0000), K("\x1b[1;5A", 0x0000), K("\x1bO2P", 0x0000),
    K("\x1b[M !!", 0x0000), K("\x1b[M\xff\xfe\x1b", 0x0000), K("\x1b[<0;12;5M", 0x0000),
    K("\x1b[200~3\r\x1b[A\x1b[201~", 0x0000),
    // Plain bytes and Alt-letters.
    K("\r", 0x1C0D), K("\t", 0x0F09), K("\x7f", 0x0E08), K("\x08", 0x0E08), K("\x01", 0x1E01),
    K("1", 0x0231), K("3", 0x0433), K("9", 0x0A39), K("0", 0x0B30), K("a", 0x1E61),
    K("\x1bx", 0x2D00),
    // UTF-8 characters that code page 437 has, as their byte there.
    K("\xc3\xa9", 0x0082), K("\xc2\xa3", 0x009C), K("\xe2\x96\x91", 0x00B0), K("\xc3\x9f", 0x00E1),
    // The Linux console's back-tab, learnt from its terminfo only.
    {"\x1b\t", 2, 0x0F00, Linux},
};
// clang-format on
#undef K

const char* kTermNames[] = {"none", "xterm", "screen", "linux", "rxvt", "from input", "none (filler)", "none"};

std::string shown(const uint8_t* p, size_t n) {
  std::string s;
  char buf[8];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", p[i]);
    s += buf;
  }
  return s;
}

struct Run {
  KeyDecoder d;
  size_t bytes_in = 0;
  size_t keys_out = 0;
  std::vector<uint16_t> got;
  const uint8_t* input;
  size_t input_size;

  [[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "\n*** korvalen_decoder_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::fprintf(stderr, "input: %s\n", shown(input, input_size).c_str());
    std::abort();
  }
  void take() {
    while (d.has_key()) {
      got.push_back(d.take_key());
      ++keys_out;
    }
    if (keys_out > bytes_in)
      fail("more keys out than bytes in", std::to_string(keys_out) + " > " + std::to_string(bytes_in));
  }
  void add(uint8_t b) {
    const bool idle = !d.pending();
    d.add(b);
    ++bytes_in;
    const size_t before = got.size();
    take();
    if (idle && b < 0x80 && b != 0x1B) {
      if (got.size() - before != 1 || d.pending())
        fail("a plain byte did not come out as one key", shown(&b, 1));
      const uint8_t ch = static_cast<uint8_t>(got.back());
      if (ch != (b == 0x7F ? 0x08 : b)) fail("a plain byte came out with another character", shown(&b, 1));
    }
  }
  void timeout() {
    d.timeout();
    take();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Run r;
  r.input = data;
  r.input_size = size;
  const int term = data[0] & 7;
  size_t i = 1;

  uint8_t learnt = 0;
  if (term >= 1 && term <= 4) {
    learnt = static_cast<uint8_t>(1 << (term - 1));
    for (const Learnt& l : kLearnt)
      if (l.terms & learnt) r.d.add_sequence(l.bytes, l.key);
  }
  const bool checks = term != 5;  // arbitrary learnt sequences may shadow the known ones
  if (term == 5 && i < size) {
    const int n = data[i++] % 5;
    for (int s = 0; s < n && i < size; ++s) {
      const size_t len = data[i++] % 8 + 1;
      if (i + len + 2 > size) break;
      const std::string bytes(reinterpret_cast<const char*>(data + i), len);
      i += len;
      const uint16_t key = static_cast<uint16_t>(data[i] | data[i + 1] << 8);
      i += 2;
      r.d.add_sequence(bytes, key);
    }
  }

  std::vector<const Known*> known;
  for (const Known& k : kKnown)
    if (k.only_with == 0 || (k.only_with & learnt)) known.push_back(&k);

  bool filled = false;
  while (i < size) {
    const uint8_t b = data[i++];
    if (b == 0xFF) {
      r.timeout();
    } else if (b == 0xFD) {
      if (i < size) r.add(data[i++]);
    } else if (b == 0xFC && term == 6) {
      if (!filled && r.d.pending()) {
        // Bytes inside a paste are not checked one by one.
        filled = true;
        constexpr size_t n = 66 * 1024;
        for (size_t j = 0; j < n; ++j) r.d.add('x');
        r.bytes_in += n;
        r.take();
      } else {
        r.add('x');
      }
    } else if (b == 0xFE) {
      if (i >= size) break;
      const Known& k = *known[data[i++] % known.size()];
      r.timeout();
      const bool open_paste = r.d.pending();  // only a paste outlives a timeout
      const size_t before = r.got.size();
      for (size_t j = 0; j < k.len; ++j) r.add(static_cast<uint8_t>(k.bytes[j]));
      if (checks && !open_paste) {
        const size_t n = r.got.size() - before;
        const std::string what = shown(reinterpret_cast<const uint8_t*>(k.bytes), k.len) + "with " +
                                 kTermNames[term] + " sequences learnt";
        if (n != 1)
          r.fail("a known sequence did not come out as one key",
                 what + ", " + std::to_string(n) + " keys");
        if (r.got.back() != k.key) {
          char buf[64];
          std::snprintf(buf, sizeof buf, ", key %04X instead of %04X", r.got.back(), k.key);
          r.fail("a known sequence came out as the wrong key", what + buf);
        }
        if (r.d.pending()) r.fail("a known sequence left bytes buffered", what);
      }
    } else {
      r.add(b);
    }
  }
  r.timeout();
  return 0;
}
