// Paging through help on the two choice screens.
#include "help/pages.h"
#include "test_support.h"

namespace korvalen::testing {
namespace {

// Row 2 of a page as its text lays it out, for telling pages apart.
std::string key_line(std::string_view page) {
  const size_t a = page.find("\r\n") + 2;
  return std::string(page.substr(a, page.find("\r\n", a) - a));
}

// Help of screen z opened, then the keys.
void help_z(Session& r, std::initializer_list<uint16_t> keys) { r.type("1").keys({k::F1}).keys(keys).go(); }

TEST(Help, PagesForwardAndBackStoppingAtBothEnds) {
  Session first;
  help_z(first, {});
  EXPECT_EQ(first.at(1, 35, 11), "HELP SCREEN");
  EXPECT_EQ(trimmed(first.row(2)), key_line(help::SOZZ_PAGES[0]));

  Session r;
  r.type("1").keys({k::F1});
  for (int i = 0; i < 20; ++i) r.con.push_key(k::PgDn);
  r.go();
  EXPECT_EQ(r.p->SOZZ_INDEX, 14);
  EXPECT_EQ(trimmed(r.row(2)), key_line(help::SOZZ_PAGES[14]));

  // The keypad's 9 and 3 arrive with the PgUp and PgDn scan codes.
  Session kp;
  help_z(kp, {k::PgDn, k::PgDn, k::PgDn, k::PgUp, 0x4939, 0x5133});
  EXPECT_EQ(kp.p->SOZZ_INDEX, 2);
  EXPECT_EQ(trimmed(kp.row(2)), key_line(help::SOZZ_PAGES[2]));
  Session up;
  help_z(up, {k::PgUp, k::PgUp});
  EXPECT_EQ(up.p->SOZZ_INDEX, 0);
}

TEST(Help, PageSevenOffersOnlyPageUpYetPageDownGoesOn) {
  std::initializer_list<uint16_t> seven = {k::PgDn, k::PgDn, k::PgDn, k::PgDn, k::PgDn, k::PgDn, k::PgDn};
  Session r;
  help_z(r, seven);
  EXPECT_EQ(trimmed(r.row(2)), "esc-exit help  pageup-prev page");
  Session eight;
  eight.type("1").keys({k::F1}).keys(seven).keys({k::PgDn}).go();
  EXPECT_EQ(eight.p->SOZZ_INDEX, 8);
  // In the two-page set that page is the last one.
  Session a;
  a.type("12").keys({k::F1, k::PgDn, k::PgDn}).go();
  EXPECT_EQ(a.p->SOFF_INDEX, 1);
  EXPECT_EQ(trimmed(a.row(2)), "esc-exit help  pageup-prev page");
}

TEST(Help, OtherKeysPrintTheHintOnRow25AndPagingRemovesIt) {
  Session r;
  r.type("12").keys({k::F1, k::Enter, 0x2D78, k::F1, 0x0231}).go();
  EXPECT_EQ(trimmed(r.row(25)), "tape:  see screen line 2");
  EXPECT_EQ(trimmed(r.row(24)).find("tape:"), std::string::npos);
  EXPECT_EQ(r.p->SOFF_INDEX, 0);
  Session cleared;
  cleared.type("12").keys({k::F1, k::Enter, k::PgUp}).go();  // first page: drawn again
  EXPECT_EQ(trimmed(cleared.row(25)), "");
  EXPECT_EQ(cleared.at(1, 35, 11), "HELP SCREEN");
}

TEST(Help, EscRebuildsTheCallingScreenAndNeverEnds) {
  Session z;
  help_z(z, {k::PgDn, 0x2D78, k::Esc});
  EXPECT_FALSE(z.ended);
  EXPECT_EQ(z.p->TAPE_WHICH_SCRN, 'z');
  EXPECT_EQ(z.cell(11, 53), 0);  // typing in help left nothing in the field
  EXPECT_EQ(z.cursor(), std::make_pair(11, 53));
  Session reopened;
  help_z(reopened, {k::PgDn, k::Esc, k::F1});
  EXPECT_EQ(reopened.p->SOZZ_INDEX, 0);
  EXPECT_EQ(trimmed(reopened.row(2)), key_line(help::SOZZ_PAGES[0]));

  Session a;
  a.type("12").keys({k::F1, k::PgDn, k::Esc}).go();
  EXPECT_EQ(a.p->TAPE_WHICH_SCRN, 'a');
  EXPECT_EQ(a.cursor(), std::make_pair(16, 39));
  Session exit;
  exit.type("12").keys({k::F1, k::Esc, k::Esc}).go();  // on the screen itself Esc is the exit
  EXPECT_TRUE(exit.ended);
  EXPECT_EQ(exit.status, 0);
}

}  // namespace
}  // namespace korvalen::testing
