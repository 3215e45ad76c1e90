// The two-character constants at the start of the data area: read-only texts
// of two ASCII digits, copied or compared two characters at a time. The
// computer's pick copies four of them; the minutes check and the results
// use the other two.
#pragma once

#include <string_view>

namespace korvalen {

inline constexpr std::string_view SIX = "06";
inline constexpr std::string_view NINE = "09";
inline constexpr std::string_view TWO = "02";
inline constexpr std::string_view THREE = "03";
inline constexpr std::string_view FIFTY_NINE = "59";
inline constexpr std::string_view ZEROS = "00";

}  // namespace korvalen
