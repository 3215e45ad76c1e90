#include "test_support.h"
#include "video/video_services.h"

namespace korvalen::testing {
namespace {

TEST(CellModel, TeletypeOutput) {
  Screen s;
  s.set_cursor(3, 78);
  s.teletype('a');
  s.teletype('b');  // column 80, then wrap
  EXPECT_EQ(s.row(), 4);
  EXPECT_EQ(s.col(), 0);
  s.teletype('\t');
  EXPECT_EQ(s.col(), 8);
  s.teletype('x');
  s.teletype('\t');
  EXPECT_EQ(s.col(), 16);
  s.teletype('\r');
  EXPECT_EQ(s.col(), 0);
  s.teletype('\n');
  EXPECT_EQ(s.row(), 5);
  s.teletype('\b');  // already at column 1
  EXPECT_EQ(s.col(), 0);
  s.teletype(0);
  EXPECT_EQ(s.ch(5, 0), 0);  // NUL stays NUL and shows as a blank
  EXPECT_EQ(s.row_text(5)[0], ' ');
}

TEST(CellModel, LineFeedOnLastRowScrolls) {
  Screen s;
  s.set_cursor(24, 0);
  s.teletype('z');
  s.set_cursor(1, 0);
  s.teletype('y');
  s.set_cursor(24, 5);
  s.teletype('\n');
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.ch(23, 0), 'z');
  EXPECT_EQ(s.ch(0, 0), 'y');
  EXPECT_EQ(s.ch(24, 0), 0);
}

TEST(CellModel, GlyphOutputNeverActsOnControlCodes) {
  Screen s;
  s.set_cursor(10, 10);
  for (uint8_t c : {uint8_t{'\n'}, uint8_t{'\r'}, uint8_t{'\t'}, uint8_t{8}, uint8_t{7}, uint8_t{0xE9}})
    s.put_glyph(c);
  EXPECT_EQ(s.row(), 10);
  EXPECT_EQ(s.col(), 16);
  EXPECT_EQ(s.ch(10, 10), '\n');
  EXPECT_EQ(s.ch(10, 15), 0xE9);
}

TEST(CellModel, AStringWritesWhatItsBytesOneByOneWould) {
  // Runs of text go in at once: across the end of a row, onto the last row
  // and scrolling it, around control codes and over cells that already
  // hold the same bytes (those rows stay unchanged).
  struct Case {
    int row, col;
    std::string text;
  };
  const Case cases[] = {
      {3, 70, "hello, world$"},
      {24, 75, "abcdefghij\r\nnext line$"},
      {24, 0, std::string(200, 'x') + "$"},
      {10, 5,
       "a\tb\bc\x07"
       "d\x01$"},
      {0, 0, "$"},
      {7, 0, "same$"},
  };
  for (const Case& c : cases) {
    VirtualConsole con;
    Screen one_by_one;
    con.set_cursor(static_cast<uint16_t>(7 << 8));
    con.write_string("same$");
    one_by_one.set_cursor(7, 0);
    for (char b : std::string("same")) one_by_one.teletype(static_cast<uint8_t>(b));
    con.screen().take_dirty();
    one_by_one.take_dirty();
    con.set_cursor(static_cast<uint16_t>(c.row << 8 | c.col));
    one_by_one.set_cursor(c.row, c.col);
    con.write_string(c.text.c_str());
    for (size_t i = 0; c.text[i] != '$'; ++i) one_by_one.teletype(static_cast<uint8_t>(c.text[i]));
    EXPECT_EQ(con.screen().to_string(), one_by_one.to_string()) << c.text;
    EXPECT_EQ(con.screen().row(), one_by_one.row()) << c.text;
    EXPECT_EQ(con.screen().col(), one_by_one.col()) << c.text;
    EXPECT_EQ(con.screen().take_dirty(), one_by_one.take_dirty()) << c.text;
  }
}

struct CrpsCase {
  uint16_t equipment;
  uint8_t row, col;
  const char* fatal;  // nullptr: accepted
};

TEST(Crps, ChecksRowBeforeColumnAgainstTheScreenMode) {
  const char* rows = "tape:  row position exceeds max nbr of rows for current screen mode";
  const char* cols = "tape:  col position exceeds max nbr of cols for current screen mode";
  // clang-format off
  const CrpsCase cases[] = {
      {0x20, 25, 80, nullptr}, {0x30, 25, 80, nullptr}, {0x20, 1, 1, nullptr},
      {0x20, 26, 1, rows},     {0x20, 1, 81, cols},     {0x20, 26, 81, rows},
      {0x10, 25, 40, nullptr}, {0x10, 1, 41, cols},     {0x00, 1, 1, "tape:  scrn mode not found in table scmdtbrc"},
  };
  // clang-format on
  for (const auto& c : cases) {
    VirtualConsole con;
    con.set_equipment(c.equipment);
    con.set_cursor(0x0305);
    SCOPED_TRACE(
        ::testing::Message() << "equipment " << c.equipment << ", row " << c.row << ", column " << c.col);
    ScreenState s;
    s.CRPSROW = c.row;
    s.CRPSCOL = c.col;
    if (c.fatal == nullptr) {
      CRPS(con, s);
      EXPECT_EQ(con.cursor(), (c.row - 1) << 8 | (c.col - 1));
      continue;
    }
    EXPECT_THROW(CRPS(con, s), Terminated);
    EXPECT_EQ(con.ended()->message, c.fatal);
    // Written where the cursor stood, which did not move.
    EXPECT_EQ(con.screen().row_text(3).substr(5, 5), "tape:");
  }
}

TEST(Clr1, BlanksInTheAttributeUnderTheCursorAndLeavesSharedPositionAlone) {
  VirtualConsole con;
  // Not the attribute a fresh screen holds, so that a clear in the normal
  // attribute shows.
  constexpr uint8_t kAttr = 0x1E;
  con.blank_screen(kAttr);
  con.set_cursor(0x0305);
  con.write_string("hello$");
  ScreenState s;
  s.CRPSROW = 9;
  s.CRPSCOL = 7;
  EXPECT_TRUE(CLR1(con, s));
  EXPECT_EQ(con.cursor(), 0);
  EXPECT_EQ(s.CRPSROW, 9);
  EXPECT_EQ(s.CRPSCOL, 7);
  EXPECT_EQ(con.screen().to_string().find_first_not_of(" \n"), std::string::npos) << con.screen().to_string();
  int other_attr = 0;
  for (int r = 0; r < Screen::Rows; ++r)
    for (int c = 0; c < Screen::Cols; ++c) other_attr += con.screen().attr(r, c) != kAttr;
  EXPECT_EQ(other_attr, 0) << "cells not blanked in the attribute under the cursor";
}

}  // namespace
}  // namespace korvalen::testing
