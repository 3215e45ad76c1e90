// The console in a web page (the program compiled to WebAssembly): the cell
// model drawn into the page as text, keys taken from the page's keyboard
// events, the tick count from the browser's clock. Waiting hands control back
// to the browser, so the page stays live while the program waits.
#pragma once

#include "console/console.h"

namespace korvalen {

class WebConsole : public Console {
 public:
  WebConsole();

  uint16_t read_key() override;
  // A colour text screen, as the terminal console reports for a colour terminal.
  uint16_t equipment() const override { return 0x20; }
  uint32_t ticks() override;
  void idle() override;
  uint16_t resize_memory(uint16_t, uint16_t) override { return 0; }

  // Draws what changed in the cell model, and the cursor.
  void flush();
  // The run is over: the final screen is drawn, the page told, and a fatal
  // message also goes to the browser's console.
  void finish(int status);
  // Waits until the page asks for the program to start again.
  void wait_for_restart();

 private:
  int drawn_cursor_ = -1;
};

}  // namespace korvalen
