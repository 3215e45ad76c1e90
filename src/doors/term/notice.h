// What the terminal shows while its window is too small for the screen.
#pragma once

#include <string>
#include <vector>

namespace korvalen {

// The notice for a window of rows x cols, wrapped at blanks to its width, in
// at most `rows` lines: the size needed first, then how to leave, then the
// window's own size, as many of each as there are rows for.
std::vector<std::string> notice_lines(int rows, int cols);

}  // namespace korvalen
