#include "doors/web/web_console.h"

#include <emscripten.h>

#include <string>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/type_ahead.h"
#include "doors/web/web_keys.h"

namespace korvalen {

namespace {

// Between two looks at the tick count the browser gets the processor back for
// this long, so the blanked error line is painted and keys keep coming in.
constexpr int IdleMs = 2;

// What the page has sent and the program not yet taken. Lives outside the
// console, which is made afresh for every run. A key press comes in while
// the program waits: for its next key, which then takes it at once, or while
// a message pauses, when the keys wait as the terminal's do, the oldest
// dropped past the limit.
struct Input {
  TypeAhead keys;
  bool ended = false;
  bool restart = false;
};
Input g_input;

}  // namespace

// The page side lives in Module.korvalenPage (web/page.js). The bodies
// are JavaScript, which the C++ formatter would mangle.
// clang-format off
EM_JS(void, page_draw_row, (int row, const char* text), {
  Module.korvalenPage.drawRow(row, UTF8ToString(text));
});
EM_JS(void, page_cursor, (int row, int col), { Module.korvalenPage.cursor(row, col); });
EM_JS(void, page_waiting, (), { Module.korvalenPage.waiting(); });
EM_JS(void, page_ended, (int status, const char* message), {
  Module.korvalenPage.ended(status, UTF8ToString(message));
});
EM_JS(void, page_started, (), { Module.korvalenPage.started(); });
// Whether what is drawn next is drawn during a pause (the error line's blink).
EM_JS(void, page_pausing, (int on), { Module.korvalenPage.pausing(on !== 0); });
// Milliseconds since local midnight.
EM_JS(double, page_ms_of_day, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});
// Gives the browser control until the page sends something or, for ms >= 0,
// that many milliseconds have passed.
EM_ASYNC_JS(void, page_wait, (int ms), {
  await new Promise(resolve => {
    Module.korvalenPage.wake = resolve;
    if (ms >= 0) setTimeout(resolve, ms);
  });
  Module.korvalenPage.wake = null;
});
// clang-format on

extern "C" {

// A key press on the page, from the keyboard or the on-screen keys. Returns 1 when the program takes it (the
// page then stops the browser's own action), 0 when it is the browser's.
EMSCRIPTEN_KEEPALIVE int korvalen_key(const char* code, const char* key, int mods) {
  if (g_input.ended) return 0;
  const std::optional<uint16_t> k = web_key(code, key, static_cast<unsigned>(mods));
  if (!k) return 0;
  g_input.keys.push(*k);
  return 1;
}

// A paste on the page: one key without a code, as a bracketed paste is in the
// terminal.
EMSCRIPTEN_KEEPALIVE void korvalen_paste() {
  if (!g_input.ended) g_input.keys.push(keys::Unknown);
}

EMSCRIPTEN_KEEPALIVE void korvalen_restart() {
  if (g_input.ended) g_input.restart = true;
}

}  // extern "C"

WebConsole::WebConsole() {
  g_input = Input{};
  page_started();
}

void WebConsole::flush() {
  const uint32_t rows = screen().take_dirty();
  for (int r = 0; r < Screen::Rows; ++r)
    if ((rows & (1u << r)) != 0) page_draw_row(r, cp437_to_utf8(screen().row_text(r)).c_str());
  const int cur = cursor();
  if (cur != drawn_cursor_) {
    drawn_cursor_ = cur;
    page_cursor(screen().row(), screen().col());
  }
}

uint16_t WebConsole::read_key() {
  for (;;) {
    // Drawn before every key, typed ahead or not, as in the terminal.
    page_pausing(0);
    flush();
    if (!g_input.keys.empty()) return g_input.keys.take();
    page_waiting();
    page_wait(-1);
  }
}

uint32_t WebConsole::ticks() { return ticks_of_day(static_cast<long long>(page_ms_of_day())); }

void WebConsole::idle() {
  page_pausing(1);
  flush();
  page_wait(IdleMs);
}

void WebConsole::finish(int status) {
  flush();
  g_input.ended = true;
  g_input.keys.clear();
  const auto& how = ended();
  page_ended(status, how ? how->message.c_str() : "");
}

void WebConsole::wait_for_restart() {
  while (!g_input.restart) page_wait(-1);
}

}  // namespace korvalen
