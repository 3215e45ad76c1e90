#include "forms/forms.h"
#include "help/help.h"
#include "help/pages.h"
#include "video/video_services.h"

namespace korvalen {

namespace {

// One set of help pages: its texts, the index of the page shown, its two
// steps (draw the page, take a key on it) and where Esc leads.
struct HelpPages {
  const std::string_view* pages;
  uint16_t last;
  uint16_t Program::*index;
  Entry page;
  Entry key;
  Entry back;
};

constexpr HelpPages SOZZ{help::SOZZ_PAGES, 14, &Program::SOZZ_INDEX, Entry::SOZZ_PAGE, Entry::SOZZ_KEY,
                         Entry::TAPE5000};
constexpr HelpPages SOFF{help::SOFF_PAGES, 1, &Program::SOFF_INDEX, Entry::SOFF_PAGE, Entry::SOFF_KEY,
                         Entry::TAPEE000};

void open_pages(Program& p, const HelpPages& h) {
  p.*h.index = 0;
  p.TAPE_NXT_JMP = h.page;
}

Entry draw_page(Program& p, const HelpPages& h) {
  CLR1(p.con, p.scr);
  p.con.write_string(h.pages[p.*h.index].data());
  return h.key;
}

Entry take_key(Program& p, const HelpPages& h, std::optional<uint16_t>& key) {
  TAPEKEYS(p, key);
  uint16_t& index = p.*h.index;
  const uint8_t scan = p.TAPE_SAVE_KEYS >> 8;
  if (scan == 73) {
    if (index > 0) --index;
    return h.page;
  }
  if (scan == 81) {
    if (index < h.last) ++index;
    return h.page;
  }
  if (scan == 1) {
    p.TAPE_NXT_JMP = h.back;
    return h.back;
  }
  p.crps(24, 1);
  p.con.write_string("\r\ntape:  see screen line 2$");
  return h.key;
}

}  // namespace

void TAPE_HELP_SUB_Z(Program& p) { open_pages(p, SOZZ); }
void TAPE_F1(Program& p) { open_pages(p, SOFF); }

Entry help_step(Program& p, Entry at, std::optional<uint16_t>& key) {
  for (const HelpPages* h : {&SOZZ, &SOFF}) {
    if (at == h->page) return draw_page(p, *h);
    if (at == h->key) return take_key(p, *h, key);
  }
  return Entry::None;
}

}  // namespace korvalen
