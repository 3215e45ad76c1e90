#include "doors/web/web_console.h"

#include <emscripten.h>

#include <string>
#include <utility>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/type_ahead.h"
#include "doors/web/web_keys.h"

namespace korvalen {

namespace {

// The run the page's keys go to, and how to make another.
WebConsole* g_console = nullptr;
std::function<void()> g_start_run;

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
// One timer: korvalen_hold_over once ms milliseconds have passed.
EM_JS(void, page_hold, (int ms), { Module.korvalenPage.hold(ms); });
// Milliseconds since local midnight.
EM_JS(double, page_ms_of_day, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});
// clang-format on

extern "C" {

// A key press on the page, from the keyboard or the on-screen keys. Returns 1 when the program takes it (the
// page then stops the browser's own action), 0 when it is the browser's.
EMSCRIPTEN_KEEPALIVE int korvalen_key(const char* code, const char* key, int mods) {
  if (g_console == nullptr || g_console->ended()) return 0;
  const std::optional<uint16_t> k = web_key(code, key, static_cast<unsigned>(mods));
  if (!k) return 0;
  g_console->take(*k);
  return 1;
}

// A paste on the page: one key without a code, as a bracketed paste is in the
// terminal.
EMSCRIPTEN_KEEPALIVE void korvalen_paste() {
  if (g_console != nullptr && !g_console->ended()) g_console->take(keys::Unknown);
}

EMSCRIPTEN_KEEPALIVE void korvalen_restart() {
  if (g_console != nullptr && g_console->ended() && g_start_run) g_start_run();
}

EMSCRIPTEN_KEEPALIVE void korvalen_hold_over() {
  if (g_console != nullptr) g_console->hold_timer_fired();
}

}  // extern "C"

WebConsole::WebConsole() {
  g_console = this;
  page_started();
}

WebConsole::~WebConsole() {
  if (g_console == this) g_console = nullptr;
}

void WebConsole::serve(std::function<void()> start_run) {
  g_start_run = std::move(start_run);
  g_start_run();
}

void WebConsole::take(uint16_t key) {
  keys_.push(key);
  run_until_waiting();
}

void WebConsole::hold_timer_fired() {
  timer_set_ = false;
  run_until_waiting();
}

void WebConsole::run_until_waiting() {
  // A key that comes while the program runs (the page is not called back
  // meanwhile, but a door stays safe) waits its turn.
  if (running_) return;
  running_ = true;
  for (bool waiting = false; !waiting;) {
    const Next n = next();
    switch (n.what) {
      case Next::Hold:
        page_pausing(1);
        flush(n.held->frame);
        if (!timer_set_) {
          timer_set_ = true;
          page_hold(static_cast<int>(n.held->ms_left(static_cast<long long>(page_ms_of_day()))));
        }
        waiting = true;
        break;
      case Next::Draw:
        page_pausing(0);
        flush(screen());
        break;
      case Next::Feed:
        if (keys_.empty()) {
          page_waiting();
          waiting = true;
        } else {
          feed(keys_.take());
        }
        break;
      case Next::End:
        finish();
        waiting = true;
        break;
    }
  }
  running_ = false;
}

void WebConsole::flush(Screen& s) {
  const uint32_t rows = s.take_dirty();
  for (int r = 0; r < Screen::Rows; ++r)
    if ((rows & (1u << r)) != 0) page_draw_row(r, cp437_to_utf8(s.row_text(r)).c_str());
  const int cur = s.row() << 8 | s.col();
  if (cur != drawn_cursor_) {
    drawn_cursor_ = cur;
    page_cursor(s.row(), s.col());
  }
}

uint32_t WebConsole::ticks() { return ticks_of_day(static_cast<long long>(page_ms_of_day())); }

void WebConsole::finish() {
  if (finished_) return;
  finished_ = true;
  flush(screen());
  keys_.clear();
  const auto& how = ended();
  page_ended(how ? how->status : 0, how ? how->message.c_str() : "");
}

}  // namespace korvalen
