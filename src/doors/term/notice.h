// What the terminal shows while its window is too small for the screen.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"

namespace korvalen {

// The smallest window the screen can be shown in: every column of it, and
// all rows but one. A smaller one shows the notice.
constexpr int MinRows = Screen::Rows - 1;
constexpr int MinCols = Screen::Cols;

// The notice for a window of rows x cols, wrapped at blanks to its width, in
// at most `rows` lines: the size needed, the window's own size and how to
// leave, each on lines of its own where they fit so. Where they do not, the
// size needed and how to leave come first, run together and shortened as
// far as it takes, and the window's size after them where rows are left.
std::vector<std::string> notice_lines(int rows, int cols);

}  // namespace korvalen
