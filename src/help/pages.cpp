// Texts of the help pages (F1 on the who-picks and the combination screens).
//
// Each page is put together at compile time from its key line and its lines;
// page() adds the heading in front, the blank third line after the key line
// and the "$" terminator at the end. Inside the lines: CR LF ends a line, a
// further LF makes a blank line, a tab moves to the next multiple of 8, so a
// line that starts with a tab starts in column 9. A page keeps within 24 rows
// and 78 columns; row 25 is for the "see screen line 2" hint.

#include "help/pages.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace korvalen::help {
namespace {

// The pieces laid end to end, without their NULs.
template <std::size_t... N>
constexpr auto join(const char (&... pieces)[N]) {
  std::array<char, ((N - 1) + ...)> out{};
  std::size_t at = 0;
  ((std::copy_n(pieces, N - 1, out.begin() + at), at += N - 1), ...);
  return out;
}

// "HELP SCREEN" in columns 35 to 45.
constexpr char kHeading[] = "                                  HELP SCREEN\r\n";

template <std::size_t K, std::size_t... N>
constexpr auto page(const char (&keys)[K], const char (&... lines)[N]) {
  return join(kHeading, keys, "\r\n\n", lines..., "$");
}

template <std::size_t N>
constexpr std::string_view view(const std::array<char, N>& text) {
  return {text.data(), text.size()};
}

constexpr char kKeysFirst[] = "esc-exit help  pagedown-next page";
constexpr char kKeysMiddle[] = "esc-exit help  pagedown-next page  pageup-prev page";
constexpr char kKeysLast[] = "esc-exit help  pageup-prev page";

// The explanation of the recording speeds, shared by the two sets.
constexpr char kSpeedsIntro[] =
    "\tsp, lp and slp are recording speeds of a videocassette recorder\r\n"
    "\t(vcr).  the 'maximum recording time' of a speed is the time that a\r\n"
    "\tcomplete videocassette records at that speed:\r\n\n";

constexpr char kSpeedTable[] =
    "\trecording|maximum       |\r\n"
    "\tspeed    |recording time|\r\n"
    "\t---------|--------------|\r\n"
    "\tSP       |2:00          |\r\n"
    "\t---------|--------------|\r\n"
    "\tLP       |4:00          |\r\n"
    "\t---------|--------------|\r\n"
    "\tSLP      |6:00          |";

constexpr char kSpeedsOutro[] =
    "\r\n\n"
    "\tso a program of 3 hours fits on one videocassette with a\r\n"
    "\tcombination of sp (2 hour) and lp (4 hour).";

constexpr auto kZ0 = page(
    kKeysFirst,
    "\tTHE SINGLE MOST IMPORTANT QUESTION ABOUT ANY SOFTWARE IS ...\r\n\n"
    "\thow do i get out of this program?\r\n\n"
    "\t\thit:  esc\r\n"
    "\t\tresponse:  return to windows or dos\r\n\n"
    "\thow do i get out of dos?\r\n\n"
    "\t\ttype:  exit\r\n"
    "\t\thit:  enter\r\n"
    "\t\tresponse:  return to windows");

constexpr auto kZ1 = page(
    kKeysMiddle,
    "\twhat's it for?\r\n\n"
    "\tyour program runs 2:13, but your device records only 2:00 at the\r\n"
    "\tsp or 2-hour speed.  which combination of two speeds (sp, lp and\r\n"
    "\tslp on a vcr; 2-hour, 4-hour or others on a dvd recorder; any two\r\n"
    "\tspeeds of any device) will:\r\n\n"
    "\t1)  record the entire program\r\n"
    "\t2)  fill out the entire videocasette/dvd/cd, and\r\n"
    "\t3)  maximize the shorter recording speed, which gives better audio and\r\n"
    "\t    video quality\r\n\n"
    "\tkorvalen works that out for any two speeds, even for speeds that\r\n"
    "\tno device offers yet.");

constexpr auto kZ2 = page(
    kKeysMiddle,
    "\thow can i get help?\r\n\n"
    "\t1)  read the second line of any screen.  it lists the keys that\r\n"
    "\t    the screen takes.\r\n"
    "\t2)  hit f1 on any screen that has 'f1-help' on line 2.\r\n"
    "\t3)  read the error messages.  one blinks on the screen after you\r\n"
    "\t    hit an illegal key.\r\n"
    "\t4)  after you hit enter, the error message is for the field that\r\n"
    "\t    the cursor is on.");

constexpr auto kZ3 = page(
    kKeysMiddle, "\tWhat do you mean by 'recording speeds?'\r\n\n", kSpeedsIntro, kSpeedTable, kSpeedsOutro);

constexpr auto kZ4 = page(
    kKeysMiddle,
    "\tif i select 'computer will pick recording speeds,'\r\n"
    "\twhat speeds will the computer pick?\r\n\n"
    "\tthe computer selects the EXACT sp & slp speeds.\r\n\n"
    "\tEXACT assumes other maximum recording times than STANDARD:\r\n\n"
    "\trecording|STANDARD maximum|EXACT maximum\r\n"
    "\tspeed    |recording time  |recording time\r\n"
    "\t---------|----------------|--------------\r\n"
    "\tSP       |2:00            |2:03\r\n"
    "\t---------|----------------|--------------\r\n"
    "\tLP       |4:00            |4:06\r\n"
    "\t---------|----------------|--------------\r\n"
    "\tSLP      |6:00            |6:09");

constexpr auto kZ5 = page(
    kKeysMiddle,
    "\twhat if i have a non-standard videocasette or a non-standard\r\n"
    "\trecording speed?\r\n\n"
    "\tselect '2 - user will pick recording speeds.'\r\n"
    "\tthen select the '3 - OTHER' option on the second screen.\r\n\n"
    "\tthat option handles any combination of two speeds on any\r\n"
    "\tvideocassette.");

constexpr auto kZ6 = page(
    kKeysMiddle,
    "\ti used your program and still had 2 or 3 minutes left\r\n"
    "\tunused at the end of my videocasette.  what happened?\r\n\n"
    "\t1)  with OPTIMAL, about 2.3 minutes stay free at the end of the\r\n"
    "\t    tape, to allow for differences in the length of cassettes and\r\n"
    "\t    in the speed of recorders.\r\n"
    "\t2)  with STANDARD, a further 2 minutes stay free.\r\n"
    "\t3)  the shorter recording time is truncated, not rounded: 13.999\r\n"
    "\t    minutes become 13.0.  on average that leaves another half\r\n"
    "\t    minute.\r\n"
    "\t4)  round the program's run time up: 2 hours 21.1 minutes is\r\n"
    "\t    entered as 2:22.  on average that leaves another half minute.");

// Shown in both sets: the last page of the combination screen's help. The
// label of the last row is too wide for the speed column and reaches out to
// its left.
constexpr auto kZ7 = page(
    kKeysLast,
    "\twhat's the difference between STANDARD, OPTIMAL, and EXACT?\r\n\n"
    "\tthe 'maximum recording time' is the time that a complete\r\n"
    "\tvideocassette records at a single speed:\r\n\n"
    "\trecording|STANDARD maximum|OPTIMAL maximum|EXACT maximum\r\n"
    "\tspeed    |recording time  |recording time |recording time\r\n"
    "\t---------|----------------|---------------|--------------\r\n"
    "\tSP       |2:00            |2:02           |2:03\r\n"
    "\t---------|----------------|---------------|--------------\r\n"
    "\tLP       |4:00            |4:04           |4:06\r\n"
    "\t---------|----------------|---------------|--------------\r\n"
    "\tSLP      |6:00            |6:06           |6:09\r\n"
    "\t---------|----------------|---------------|--------------\r\n"
    "  blank tape left|5 min 20 sec    |3 min 20 sec   |1 min 20 sec\r\n"
    "  after recording|                |               |\r\n\n"
    "\tthe three make different assumptions about the maximum recording\r\n"
    "\ttimes.  i always use EXACT, and i have never run out of tape,\r\n"
    "\talthough it came very close.");

constexpr auto kZ8 = page(
    kKeysMiddle,
    "\thow can i get the most recent release?\r\n\n"
    "\tgo to  https://korvalen.example.org/releases\r\n"
    "\tsearch for:  brisko\r\n"
    "\tdownload the corresponding package (e.g., brisko01.zip)\r\n\n"
    "\twhat release do i have now?\r\n\n"
    "\tread the top line of any non-help screen.  if it says\r\n"
    "\tkorvalen 01, you have brisko01.zip");

constexpr auto kZ9 = page(
    kKeysMiddle,
    "\thow do you calculate the recording times? [page 1]\r\n\n"
    "\tif the program's total run time is less than the maximum\r\n"
    "\trecording time of the shorter speed, record the whole program at\r\n"
    "\tthe shorter speed.  e.g., a 1-hour program on a standard sp of\r\n"
    "\t2 hours: record it all at sp.  you do not need korvalen for that.\r\n\n"
    "\tif the total run time is more than that, it gets more\r\n"
    "\tcomplicated.\r\n\n"
    "\tmore-pagedown");

constexpr auto kZ10 = page(
    kKeysMiddle,
    "\thow do you calculate the recording times? [page 2]\r\n\n"
    "\tequation 1:  sr + lr = pt\r\n\n"
    "\tsr = shorter speed recording time\r\n"
    "\tlr = longer speed recording time\r\n"
    "\tpt = program total run time\r\n\n"
    "\t'shorter speed' is the speed that records for a shorter time on a\r\n"
    "\tgiven videocassette: sp is shorter than lp, lp shorter than slp.\r\n"
    "\t'longer speed' is the speed that records for a longer time: slp is\r\n"
    "\tlonger than lp, lp longer than sp.\r\n\n"
    "\tequation 1 says that you have to record the entire program");

// Each name stands centred over or under its bar of dashes.
constexpr auto kZ11 = page(
    kKeysMiddle,
    "\thow do you calculate the recording times? [page 3]\r\n\n"
    "\t             sr     lr\r\n"
    "\tequation 2: ---- + ---- = 1\r\n"
    "\t             sm     lm\r\n\n"
    "\tsm = shorter speed maximum recording time\r\n"
    "\tlm = longer speed maximum recording time\r\n"
    "\tall other variables defined on previous help page\r\n\n"
    "\tthe 'maximum recording time' is the time that an entire\r\n"
    "\tvideocassette records at one speed:\r\n\n",
    kSpeedTable);

constexpr auto kZ12 = page(
    kKeysMiddle,
    "\thow do you calculate the recording times? [page 4]\r\n\n"
    "\tequation 2 says that 100% of the tape's recording time is used:\r\n"
    "\tthat is the 1 on the right of the equals sign.\r\n\n"
    "\te.g., 1 hour at the 2-hour speed uses\r\n"
    "\t         1 hour      1\r\n"
    "\t        -------  =  ---  of the tape's recording time,\r\n"
    "\t        2 hours      2\r\n"
    "\tand 2 hours at the 4-hour speed uses\r\n"
    "\t        2 hours      2\r\n"
    "\t        -------  =  ---  of the tape's recording time.\r\n"
    "\t        4 hours      4\r\n\n"
    "\tthe two fractions add up to 1,\r\n"
    "\t         1     2\r\n"
    "\t        --- + --- = 1\r\n"
    "\t         2     4\r\n"
    "\tso 100% of the tape is used.");

constexpr auto kZ13 = page(
    kKeysMiddle,
    "\thow do you calculate the recording times? [page 5]\r\n\n"
    "\tnow solve equation 1 for lr:\r\n"
    "\tequation 3:  lr = (pt-sr)\r\n\n"
    "\tin equation 2, replace lr with (pt-sr):\r\n"
    "\t              sr     (pt-sr)\r\n"
    "\tequation 4:  ---- + --------- = 1\r\n"
    "\t              sm        lm\r\n\n"
    "\tsolve equation 4 for sr:\r\n"
    "\t                  (lm-pt)\r\n"
    "\tequation 5:  sr = ------- * sm\r\n"
    "\t                  (lm-sm)\r\n\n"
    "\tsr is then truncated.  e.g., if sr = 13.999 minutes,\r\n"
    "\tit is truncated to 13.000 minutes to err on the side of caution");

constexpr auto kZ14 = page(
    kKeysLast,
    "\thow do you calculate the recording times? [page 6]\r\n\n"
    "\tnow that you have sr, you can easily calculate lr:\r\n\n"
    "\tequation 3 again:  lr = (pt-sr)\r\n\n"
    "\tuse the truncated version of sr to calculate lr\r\n\n"
    "----------------------------------\r\n\n"
    "\tso the formula for sr (shorter speed recording time) is ...\r\n\n"
    "\t\tsr = floor [((lm - pt)/(lm - sm))* sm]\r\n\n"
    "\tand the formula for lr (longer speed recording time) is ...\r\n\n"
    "\t\tlr = ceiling [((pt - sm)/(lm - sm)) * lm]\r\n\n"
    "\tall variables defined on previous help pages");

constexpr auto kF0 =
    page(kKeysFirst, "\twhat do you mean by SP, LP, and SLP?\r\n\n", kSpeedsIntro, kSpeedTable, kSpeedsOutro);

}  // namespace

// clang-format off
const std::string_view SOZZ_PAGES[15] = {
    view(kZ0),  view(kZ1),  view(kZ2),  view(kZ3),  view(kZ4),
    view(kZ5),  view(kZ6),  view(kZ7),  view(kZ8),  view(kZ9),
    view(kZ10), view(kZ11), view(kZ12), view(kZ13), view(kZ14),
};
// clang-format on

const std::string_view SOFF_PAGES[2] = {view(kF0), view(kZ7)};

}  // namespace korvalen::help
