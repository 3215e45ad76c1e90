// The console in a web page (the program compiled to WebAssembly): the cell
// model drawn into the page as text, keys fed from the page's keyboard
// events, the tick count from the browser's clock. Nothing here waits: a key
// event feeds the key and draws, and a held frame ends with one timer.
#pragma once

#include <functional>

#include "console/console.h"
#include "console/type_ahead.h"

namespace korvalen {

class WebConsole : public Console {
 public:
  WebConsole();
  ~WebConsole() override;
  WebConsole(const WebConsole&) = delete;
  WebConsole& operator=(const WebConsole&) = delete;

  // A colour text screen, as the terminal console reports for a colour terminal.
  uint16_t equipment() const override { return 0x20; }
  uint32_t ticks() override;
  uint16_t resize_memory(uint16_t, uint16_t) override { return 0; }

  // The page's run, once the program has started: from now on each key the
  // page sends goes to the program, and the page shows what the program drew.
  void begin() { run_until_waiting(); }

  // How the page makes a run: called once now, and again each time the page
  // asks for the program to start again after it has ended.
  static void serve(std::function<void()> start_run);

  // A key from the page (or a paste), and the end of a held frame's time.
  void take(uint16_t key);
  void hold_timer_fired();

 private:
  // The door's loop: does what the console says next (shows a held frame and
  // sets the timer for its end, draws the screen, feeds a key waiting typed
  // ahead) until it must wait for a key, the timer or nothing, because the
  // program has ended; tells the page which.
  void run_until_waiting();
  // Draws what changed in `s` (the cell model, or a held frame), and the cursor.
  void flush(Screen& s);
  void finish();

  TypeAhead keys_;
  bool running_ = false;
  bool timer_set_ = false;
  bool finished_ = false;
  int drawn_cursor_ = -1;
};

}  // namespace korvalen
