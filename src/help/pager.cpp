#include "forms/forms.h"
#include "help/help.h"
#include "help/pages.h"
#include "video/video_services.h"

namespace korvalen {

namespace {

void page_through(Program& p, const std::string_view* pages, uint16_t last, uint16_t& index, Entry back) {
  index = 0;
  for (;;) {
    CLR1(p.con, p.scr);
    p.con.write_string(pages[index].data());
    for (;;) {
      TAPEKEYS(p);
      const uint8_t scan = p.TAPE_SAVE_KEYS >> 8;
      if (scan == 73) {
        if (index > 0) --index;
        break;
      }
      if (scan == 81) {
        if (index < last) ++index;
        break;
      }
      if (scan == 1) {
        p.TAPE_NXT_JMP = back;
        return;
      }
      p.crps(24, 1);
      p.con.write_string("\r\ntape:  see screen line 2$");
    }
  }
}

}  // namespace

void TAPE_HELP_SUB_Z(Program& p) { page_through(p, help::SOZZ_PAGES, 14, p.SOZZ_INDEX, Entry::TAPE5000); }
void TAPE_F1(Program& p) { page_through(p, help::SOFF_PAGES, 1, p.SOFF_INDEX, Entry::TAPEE000); }

}  // namespace korvalen
