// Feeds arbitrary terminal bytes to the key decoder, with timeouts and whole
// known key sequences spliced in, and checks what comes out.
//
// Input format (fuzz/make_corpus.py writes seeds in it):
//
//   byte 0   control, modulo 3 + the number of terminal types below: the
//            sequences learnt first
//            0 none (the built-in grammar alone), 1 sequences taken from the
//            input (below), 2 none, with the long filler below, 3 + i the
//            key capabilities of terminal type i of kTerminalKeyStrings
//            (tests/terminal_key_strings.h), as the terminal console learns
//            them
//   (1 only) a byte n, then (n % 5) sequences: a length byte L, (L % 8) + 1
//            bytes, and the key as two bytes, low first
//   then     0xFF        timeout (the Esc delay passed with no byte)
//            0xFE k      timeout, then known sequence k (modulo the table
//                        below and the learnt sequences, of those that hold
//                        with the learnt set)
//            0xFD b      the byte b itself (so 0xFB-0xFF can be sent too)
//            0xFC        (control 2 only) a timeout, then, inside a paste and
//                        the first time, 256 KiB of 'x'; otherwise one 'x'.
//                        Kept to one mode and once per input, as it is slow.
//            0xFB        stop taking keys, or take them again: keys not taken
//                        pile up in the decoder
//            other b     the byte b
//
// Checks:
//   - never more keys out than bytes in, and never more than 15 waiting;
//   - a byte below 0x80 other than ESC, fed while nothing is buffered, comes
//     out as exactly one key at once, carrying that character (DEL as
//     Backspace, or as what the terminal's description says it is);
//   - a paste, however long, gives no key before its end;
//   - a known sequence fed after a timeout (when no paste is open) comes out
//     as exactly one key with its code, and nothing stays buffered; a learnt
//     sequence as the key learnt, unless it is one of the keypad's digits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "terminal_key_strings.h"

namespace {

using korvalen::KeyDecoder;
using korvalen::testing::kTerminalKeyStrings;
using korvalen::testing::TerminalKeyStrings;

constexpr int kNone = 0, kFromInput = 1, kFiller = 2, kFirstTerminal = 3;
constexpr int kModes = kFirstTerminal + static_cast<int>(std::size(kTerminalKeyStrings));
constexpr uint16_t kBackspace = 0x0E08;

// Whole sequences terminals send, each one key by the built-in grammar.
struct Known {
  std::string_view bytes;
  uint16_t key;
};
#define K(s, key) \
  { std::string_view(s, sizeof(s) - 1), key }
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
};
// clang-format on
#undef K

std::string mode_name(int mode) {
  if (mode == kNone) return "none";
  if (mode == kFromInput) return "from input";
  if (mode == kFiller) return "none (filler)";
  return kTerminalKeyStrings[mode - kFirstTerminal].term;
}

// What the decoder learnt and took, so that the checks know what to expect.
struct Learnt {
  std::vector<Known> taken;
  uint16_t del = kBackspace;

  void read_from(const KeyDecoder& d) {
    taken.clear();
    for (const auto& [bytes, key] : d.learnt()) taken.push_back({bytes, key});
    del = d.del_key();
  }
  // A sequence comes out by the grammar or as learnt unless a learnt one
  // starts it or starts with it.
  bool disturbed(std::string_view s) const {
    for (const Known& k : taken)
      if (k.bytes != s && (s.starts_with(k.bytes) || k.bytes.starts_with(s))) return true;
    return false;
  }
  const Known* exactly(std::string_view s) const {
    for (const Known& k : taken)
      if (k.bytes == s) return &k;
    return nullptr;
  }
};

void learn(KeyDecoder& d, const TerminalKeyStrings& t) {
  d.learn_terminfo([&t](const char* cap) -> const char* {
    for (const auto& c : t.caps)
      if (std::strcmp(c.cap, cap) == 0) return c.bytes;
    return nullptr;
  });
}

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
  Learnt learnt;
  size_t bytes_in = 0;
  size_t keys_out = 0;
  bool taking = true;  // keys are taken as they come
  std::vector<uint16_t> got;
  const uint8_t* input;
  size_t input_size;

  [[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(
        stderr, "\n*** korvalen_decoder_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::fprintf(stderr, "input: %s\n", shown(input, input_size).c_str());
    std::abort();
  }
  void take() {
    size_t waiting = 0;
    while (d.has_key()) {
      got.push_back(d.take_key());
      ++keys_out;
      ++waiting;
    }
    if (waiting > KeyDecoder::kTypeAhead)
      fail("more keys waiting than the type-ahead holds", std::to_string(waiting));
    if (keys_out > bytes_in)
      fail("more keys out than bytes in", std::to_string(keys_out) + " > " + std::to_string(bytes_in));
  }
  void add(uint8_t b) {
    const bool idle = !d.pending();
    d.add(b);
    ++bytes_in;
    if (!taking) return;
    const size_t before = got.size();
    take();
    if (idle && b < 0x80 && b != 0x1B) {
      if (got.size() - before != 1 || d.pending())
        fail("a plain byte did not come out as one key", shown(&b, 1));
      if (b == 0x7F ? got.back() != learnt.del : static_cast<uint8_t>(got.back()) != b)
        fail("a plain byte came out as another key", shown(&b, 1));
    }
  }
  void timeout() {
    d.timeout();
    if (taking) take();
  }
  void toggle_taking() {
    taking = !taking;
    if (taking) take();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Run r;
  r.input = data;
  r.input_size = size;
  const int mode = data[0] % kModes;
  size_t i = 1;

  if (mode >= kFirstTerminal) learn(r.d, kTerminalKeyStrings[mode - kFirstTerminal]);
  if (mode == kFromInput && i < size) {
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
  r.learnt.read_from(r.d);

  // The known sequences that hold with what was learnt, with the key each
  // must give: the built-in ones, then the learnt ones.
  std::vector<Known> known;
  for (const Known& k : kKnown) {
    if (r.learnt.disturbed(k.bytes)) continue;
    const Known* l = r.learnt.exactly(k.bytes);
    known.push_back({k.bytes, l != nullptr ? l->key : k.bytes == "\x7f" ? r.learnt.del : k.key});
  }
  for (const Known& l : r.learnt.taken)
    if (!r.learnt.disturbed(l.bytes)) known.push_back(l);

  bool filled = false;
  while (i < size) {
    const uint8_t b = data[i++];
    if (b == 0xFF) {
      r.timeout();
    } else if (b == 0xFD) {
      if (i < size) r.add(data[i++]);
    } else if (b == 0xFB) {
      r.toggle_taking();
    } else if (b == 0xFC && mode == kFiller) {
      r.timeout();
      if (!filled && r.d.pending() && r.taking) {  // only a paste outlives a timeout
        // Bytes inside a paste are not checked one by one; the paste as a
        // whole gives no key before its end.
        filled = true;
        constexpr size_t n = size_t{256} * 1024;
        for (size_t j = 0; j < n; ++j) r.d.add('x');
        r.bytes_in += n;
        if (r.d.has_key()) r.fail("a long paste gave a key before its end");
      } else {
        r.add('x');
      }
    } else if (b == 0xFE) {
      if (i >= size) break;
      const Known& k = known[data[i++] % known.size()];
      r.timeout();
      const bool open_paste = r.d.pending();  // only a paste outlives a timeout
      const size_t before = r.got.size();
      for (char c : k.bytes) r.add(static_cast<uint8_t>(c));
      if (r.taking && !open_paste) {
        const size_t n = r.got.size() - before;
        const std::string what = shown(reinterpret_cast<const uint8_t*>(k.bytes.data()), k.bytes.size()) +
                                 "with " + mode_name(mode) + " sequences learnt";
        if (n != 1)
          r.fail("a known sequence did not come out as one key", what + ", " + std::to_string(n) + " keys");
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
  if (!r.taking) r.toggle_taking();
  return 0;
}
