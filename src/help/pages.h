// Texts of the help pages. Each is "$"-terminated and laid out for a cleared
// 80x25 screen from row 1, column 1: lines separated by CR LF, tabs to the next
// multiple of 8.
#pragma once

#include <string_view>

namespace korvalen::help {

extern const std::string_view SOZZ_PAGES[15];  // F1 on the who-picks screen
extern const std::string_view SOFF_PAGES[2];   // F1 on the combination screen

}  // namespace korvalen::help
