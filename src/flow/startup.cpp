#include "flow/startup.h"
#include "flow/flow.h"
#include "util/bytes.h"
#include "util/exits.h"

namespace korvalen {

namespace {
// The load image (code, data and the 1,360-byte stack at its end) and where
// the stack ends within the data segment.
constexpr uint16_t PspParagraphs = 16;
constexpr uint16_t ImageBytes = 35056;
constexpr uint16_t CodeParagraphs = 0x300;  // code ahead of the data segment
constexpr uint16_t StackTop = ImageBytes - CodeParagraphs * 16;
static_assert(PspParagraphs + CodeParagraphs + StackTop / 16 == 2207);

struct Err4Row {
  uint16_t ERR4CODE;
  const char* ERR4MESS;
};
constexpr Err4Row ERR4[3] = {
    {7, "\r\ntape:  damaged memory control block$"},
    {8, "\r\ntape:  insuffcient memory$"},
    {9, "\r\ntape:  incorrect memory block address$"},
};
}  // namespace

void TAPEPSEN(Program& p, uint16_t psp) { p.TAPEPSP = psp; }

void TAPEMEMG(Program& p) {
  const uint16_t data_segment = static_cast<uint16_t>(p.TAPEPSP + PspParagraphs + CodeParagraphs);
  const uint16_t paragraphs = static_cast<uint16_t>((data_segment - p.TAPEPSP) + p.TAPESTACK / 16);
  const uint16_t code = p.con.resize_memory(p.TAPEPSP, paragraphs);
  if (code == 0) return;
  for (const auto& row : ERR4)
    if (row.ERR4CODE == code) TAPEZFFE(p.con, row.ERR4MESS);
  Texts& t = p.texts;
  uint8_t* slot = t.err4_unknown.at(t.ERR4_MEMUNK_AX);
  FILK(p.con, slot, 4, '0');
  p.XN2XBASE = 16;
  uint16_t n = XN2X(p.con, code, p.XN2XBASE, p.XN2XWK20);
  // Without leading zeros: the slot's own zeros pad on the left.
  uint16_t first = 0;
  while (first + 1 < n && p.XN2XWK20[first] == '0') ++first;
  n = static_cast<uint16_t>(n - first);
  MOVS(p.con, p.XN2XWK20 + first, slot + 4 - n, n);
  TAPEZFFE(p.con, reinterpret_cast<const char*>(t.err4_unknown.text()));
}

void TAPE_EXIT(Program& p) {
  CLR1(p.con, p.scr);
  p.con.terminate(ExitNormal);
}

void start_program(Program& p) {
  p.con.connect([&p](uint16_t key) { feed_key(p, key); });
  try {
    // The stack is the last thing in the image, in the data segment's frame.
    p.TAPESTACK = StackTop;
    TAPEPSEN(p, 0x0800);
    TAPEMEMG(p);
    start_screens(p);
  } catch (const Terminated&) {
    // How it ended is the console's to tell.
  }
}

void feed_key(Program& p, uint16_t key) {
  if (p.con.ended()) return;
  try {
    feed_screens(p, key);
  } catch (const Terminated&) {
  }
}

std::optional<int> run_scripted(Program& p, VirtualConsole& con) {
  start_program(p);
  return con.run();
}

}  // namespace korvalen
