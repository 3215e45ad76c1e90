// Feeds random model updates and window sizes through the painter into
// libvterm and fails when the emulated screen or cursor differs from the
// model, or when being told the dirty rows changes the bytes.
//
// Input format: byte 0 the terminal type (modulo the types below); then
// every byte is a choice, read as (byte modulo the choices there are):
//   - 0 of 8: the window resized to one of a few sizes, else an update;
//   - an update: the changes of tests/painter_changes.h, then a paint.
// The input ends a choice early with 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "doors/term/painter.h"
#include "painter_changes.h"
#include "vterm_judge.h"
#include "xterm_caps.h"

namespace {

using namespace korvalen;

const std::vector<Capabilities>& kinds() {
  static const std::vector<Capabilities> all = [] {
    std::vector<Capabilities> out;
    for (const char* type :
         {"xterm", "xterm-256color", "screen", "tmux", "linux", "vt100", "vt220", "rxvt", "ansi", "cons25",
          "sun", "mach"}) {
      std::optional<Capabilities> caps = Capabilities::of_type(type);
      if (!caps) continue;
      // libvterm takes a form feed as a line feed; the sun console clears with it.
      if (caps->str(Cap::clear) == "\f") caps->set(Cap::clear, "\x1b[H\x1b[J");
      out.push_back(*caps);
    }
    Capabilities no_el = xterm_like();
    for (Cap c : {Cap::el, Cap::el1, Cap::ed}) no_el.set(c, "");
    out.push_back(no_el);
    return out;
  }();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Capabilities& caps = kinds()[data[0] % kinds().size()];
  size_t at = 1;
  auto pick = [&](int n) { return at < size ? static_cast<int>(data[at++] % static_cast<unsigned>(n)) : 0; };
  const std::pair<int, int> windows[] = {{25, 80}, {24, 80}, {30, 100}, {24, 81}, {26, 80}};
  Painter painter(caps, true), told(caps, true);
  Judge term(25, 80);
  painter.set_size(25, 80);
  told.set_size(25, 80);
  Screen s;
  int rows = 25;
  while (at < size) {
    if (pick(8) == 0) {
      const auto [r, c] = windows[pick(5)];
      rows = r;
      painter.set_size(r, c);
      told.set_size(r, c);
      term.resize(r, c);
      continue;
    }
    random_change(s, pick);
    std::string out, out_told;
    painter.paint(s, out);
    told.paint(s, out_told, s.take_dirty());
    term.feed(out);
    // Where the last column wraps at once, the bottom-right cell is not written.
    const bool corner = !caps.am || caps.xenl || rows > Screen::Rows;
    if (const std::string d = term.differs(s, corner); !d.empty()) {
      std::fprintf(stderr, "the terminal does not show the model: %s\n", d.c_str());
      std::abort();
    }
    if (out != out_told) {
      std::fprintf(stderr, "told the dirty rows, the painter sent other bytes\n");
      std::abort();
    }
  }
  return 0;
}
