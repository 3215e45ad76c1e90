"""The screen flow of the real binary in an 80x25 tmux pane: the ways to the
results, the results themselves, field errors and the exit.

Usage: python3 test_flow.py path/to/korvalen
"""

import unittest

import harness
from screens import (B, C, D, E, EQUALS, MSG_BCD, MSG_MINUTES, MSG_NUMERIC, MSG_REQUIRED,
                     PATHS, TYPE_AHEAD, Session, step, time_keys)


class PathsToResults(unittest.TestCase):
    def test_every_path_shows_each_screen_and_the_results(self):
        # Each screen on the way is compared whole, cursor included.
        for path in PATHS:
            with self.subTest(path=path), Session() as s:
                s.walk(path, "e")

    def test_banner_line(self):
        # Every screen shows the session's banner (Session.expect holds each
        # screen against the first one's); here its layout.
        with Session() as s:
            banner = s.t.rows()[0]
            self.assertEqual(len(banner), 80)
            name = "korvalen " + harness.RELEASE
            self.assertEqual(banner[35:35 + len(name)], name)
            self.assertEqual(banner[17:35].strip(), "")
            self.assertEqual(banner[46:64].strip(), "")
            self.assertNotEqual(banner[0], " ")     # the address from column 1
            self.assertNotEqual(banner[64], " ")    # the notice from column 65

    def test_results_columns_for_the_typical_run(self):
        with Session() as s:
            s.walk("user9", "e")
            rows = s.t.rows()
            self.assertEqual(rows[5][23:36], "   EXACT SLP ")
            self.assertEqual(rows[5][36:41], "speed")
            self.assertEqual(rows[7][23:36], "    EXACT SP ")
            self.assertEqual(rows[7][36:41], "speed")
            for row, time in ((6, " 1:03"), (8, " 1:42"), (15, " 2:45"), (17, " 6:09"),
                              (19, " 2:03")):
                self.assertEqual(rows[row - 1][59:64], time, "row %d" % row)
                self.assertEqual(len(rows[row - 1]), 64, "row %d" % row)
            self.assertEqual(rows[16][28:33], "speed")
            self.assertEqual(rows[18][28:33], "speed")
            self.assertEqual(rows[12], EQUALS)
            self.assertEqual(rows[13], "")
            self.assertEqual(s.t.cursor(), (19, 65))

    def test_keys_typed_ahead_are_all_taken(self):
        # The whole way in bursts of as many keys as the program holds typed
        # ahead, refused keys and their pauses included: no key is lost while
        # a screen is built or an error line blinks. Each burst is sent once
        # the screen the one before leads to shows.
        user3, other = step("user3", "e").screen, step("other", "e").screen
        cases = [
            ("user3", [(["1", "2", "x", "3", "F1"] + time_keys("01:40") + ["Up", "0", "4", "Tab"],
                        C("01:40").at(12, 31, "04").cur(12, 44)),
                       (["1", "0", "Enter", "F3"] + time_keys("03:20"), user3)]),
            ("other", [(["2", "3"] + time_keys("00:30") + ["F6"] + time_keys("01:30"),
                        D("3", "00:30", "01:30", other=True)),
                       (["F6"] + time_keys("01:00") + ["F6", "1"], other)]),
            ("computer", [(["1", "F2", "1", "1", "F7", "1"] + time_keys("02:45"),
                           step("computer", "e").screen)]),
        ]
        for path, bursts in cases:
            with self.subTest(path=path), Session() as s:
                for n, (keys, screen) in enumerate(bursts, 1):
                    self.assertLessEqual(len(keys), TYPE_AHEAD)
                    s.send(*keys)
                    try:
                        s.expect(screen)
                    except harness.Timeout as e:
                        raise AssertionError("after burst %d: %s" % (n, e)) from None

    def test_results_of_every_fixed_combination(self):
        # combination, programme, longer-speed time, shorter-speed time
        cases = [
            ("0", "03:00", "01:56", "01:04"),
            ("1", "05:00", "02:48", "02:12"),
            ("2", "03:00", "01:27", "01:33"),
            ("4", "03:00", "02:00", "01:00"),
            ("5", "05:00", "03:00", "02:00"),
            ("6", "03:00", "01:30", "01:30"),
            ("7", "03:00", "01:54", "01:06"),
            ("8", "05:00", "02:42", "02:18"),
            ("9", "02:04", "00:02", "02:02"),   # one minute over the shorter maximum
            ("9", "06:09", "06:09", "00:00"),   # exactly the longer maximum
        ]
        for combination, programme, longer, shorter in cases:
            with self.subTest(combination=combination, programme=programme), Session() as s:
                s.walk("user9", "a")
                s.send(combination)
                s.expect(D(combination))
                s.send(*time_keys(programme))
                s.expect(E(combination, longer, shorter, programme))

    def test_programme_that_fits_at_the_shorter_speed(self):
        # Not longer than the shorter maximum: everything at the shorter speed.
        for programme in ("02:03", "01:00", "00:00"):
            with self.subTest(programme=programme), Session() as s:
                s.walk("computer", "d")
                s.send(*time_keys(programme))
                s.expect(E("9", "00:00", programme, programme))
                # Its key loop is the results screen's: F7 does another.
                s.send("F7")
                s.expect(D("9"))

    def test_hours_of_ten_or_more_show_both_digits(self):
        with Session() as s:
            s.walk("user3", "b")
            s.send(*time_keys("10:00"))
            s.expect(C("10:00"))
            s.send(*time_keys("20:00"))
            s.expect(D("3", "10:00", "20:00"))
            s.send(*time_keys("15:00"))
            s.expect(E("3", "10:00", "05:00", "15:00", "10:00", "20:00"))

    def test_shorter_maximum_of_zero_passes(self):
        with Session() as s:
            s.walk("other", "b")
            s.send(*time_keys("00:00"))
            s.expect(C("00:00", other=True))
            s.send(*time_keys("04:00"))
            s.expect(D("3", "00:00", "04:00", other=True))
            s.send(*time_keys("01:30"))
            s.expect(E("3", "01:30", "00:00", "01:30", "00:00", "04:00", other=True))

    def test_digits_of_the_keypad_type_like_the_main_row(self):
        with Session() as s:
            s.walk("user9", "a")
            s.send("KP9")
            s.expect(D("9"))
            s.send("KP2", "Tab", "KP4", "KP5", "Enter")
            s.expect(E("9", "01:03", "01:42", "02:45"))


class FieldErrors(unittest.TestCase):
    def test_messages_and_cursor(self):
        req, num, mins = MSG_REQUIRED, MSG_NUMERIC, MSG_MINUTES
        lgs = "tape:  longer max recording time must be > than shorter max recording time"
        # path, screen, keys, cells typed (row, column, text), message rows, cursor
        cases = [
            ("user3", "b", ["Enter"], [], {13: req}, (12, 31)),
            ("user3", "b", ["1", "Tab", "Enter"], [(12, 31, "1")], {13: req}, (12, 44)),
            ("user3", "b", ["x", "Enter"], [(12, 31, "x")], {13: num}, (12, 31)),
            ("user3", "b", ["3", "Tab", "7", "5", "Enter"], [(12, 31, "3"), (12, 44, "75")],
             {13: mins}, (12, 44)),
            ("user3", "b", ["0", "2", "Tab", "6", "0", "Enter"],
             [(12, 31, "02"), (12, 44, "60")], {13: mins}, (12, 44)),
            # a refused letter, then Enter: the letter is the field's content
            ("user3", "b", ["0", "2", "Tab", "x", "Enter"], [(12, 31, "02"), (12, 44, "x")],
             {13: num}, (12, 44)),
            ("other", "b", ["Tab", "5", "Enter"], [(12, 44, "5")], {13: req}, (12, 31)),
            ("user3", "c", ["Enter"], [], {13: req}, (12, 31)),
            ("user3", "c", ["0", "1", "Tab", "4", "0", "Enter"], [(12, 31, "01"), (12, 44, "40")],
             {13: lgs, 14: "shorter max recording time =  1:40"}, (12, 44)),
            ("user3", "c", ["0", "1", "Tab", "3", "9", "Enter"], [(12, 31, "01"), (12, 44, "39")],
             {13: lgs, 14: "shorter max recording time =  1:40"}, (12, 44)),
            ("user3", "c", ["0", "4", "Tab", "9", "9", "Enter"], [(12, 31, "04"), (12, 44, "99")],
             {13: mins}, (12, 44)),
            ("other", "c", ["0", "0", "Tab", "3", "0", "Enter"], [(12, 31, "00"), (12, 44, "30")],
             {13: lgs, 14: "shorter max recording time =  0:30"}, (12, 44)),
            ("user9", "d", ["Enter"], [], {7: req}, (6, 19)),
            ("user9", "d", ["2", "Tab", "Enter"], [(6, 19, "2")], {7: req}, (6, 32)),
            ("user9", "d", ["2", "Tab", "7", "5", "Enter"], [(6, 19, "2"), (6, 32, "75")],
             {7: mins}, (6, 32)),
            ("user9", "d", ["a", "Tab", "1", "Enter"], [(6, 19, "a"), (6, 32, "1")],
             {7: num}, (6, 19)),
            ("user9", "d", ["6", "Tab", "1", "0", "Enter"], [(6, 19, "6"), (6, 32, "10")],
             {7: "tape:  you can't record a program  6:10 long",
              8: "if your longer speed only records for  6:09"}, (6, 32)),
            ("computer", "d", ["1", "0", "Tab", "1", "5", "Enter"],
             [(6, 19, "10"), (6, 32, "15")],
             {7: "tape:  you can't record a program 10:15 long",
              8: "if your longer speed only records for  6:09"}, (6, 32)),
            ("other", "d", ["0", "1", "Tab", "3", "1", "Enter"], [(6, 19, "01"), (6, 32, "31")],
             {7: "tape:  you can't record a program  1:31 long",
              8: "if your longer speed only records for  1:30"}, (6, 32)),
        ]
        for path, screen, keys, cells, messages, cursor in cases:
            with self.subTest(path=path, screen=screen, keys=keys), Session() as s:
                start = s.walk(path, screen).screen
                s.send(*keys)
                want = start
                for row, col, text in cells:
                    want = want.at(row, col, text)
                for row, text in messages.items():
                    want = want.row(row, text)
                s.expect(want.cur(*cursor))

    def test_second_error_replaces_the_first(self):
        # The two-row refusal of a letter, then the one-row field error: the
        # second row of the first message is gone.
        with Session() as s:
            start = s.walk("user9", "d").screen
            s.send("2", "Tab", "x")
            s.expect(start.at(6, 19, "2").at(6, 32, "x").row(7, MSG_BCD[0]).row(8, MSG_BCD[1])
                     .cur(6, 32))
            s.send("Enter")
            s.expect(start.at(6, 19, "2").at(6, 32, "x").row(7, MSG_NUMERIC).cur(6, 32))

    def test_corrected_field_is_accepted(self):
        with Session() as s:
            s.walk("user3", "b")
            s.send("3", "Tab", "7", "5", "Enter")
            s.expect(B().at(12, 31, "3").at(12, 44, "75").row(13, MSG_MINUTES).cur(12, 44))
            # The failing field is current at its first position.
            s.send("1")
            s.expect(B().at(12, 31, "3").at(12, 44, "15").cur(12, 45))
            s.send("Enter")
            s.expect(C("03:15"))
            s.send("0", "3", "Tab", "1", "5", "Enter")
            lgs = B().row(13, "tape:  longer max recording time must be > than shorter max "
                              "recording time").rows[12]
            s.expect(C("03:15").at(12, 31, "03").at(12, 44, "15").row(13, lgs)
                     .row(14, "shorter max recording time =  3:15").cur(12, 44))
            s.send("1", "6", "Enter")
            s.expect(D("3", "03:15", "03:16"))
            s.send("4", "Tab", "Enter")
            s.expect(D("3", "03:15", "03:16").at(6, 19, "4").row(7, MSG_REQUIRED).cur(6, 32))
            s.send("0", "0", "Enter")
            s.expect(D("3", "03:15", "03:16").at(6, 19, "4").at(6, 32, "00")
                     .row(7, "tape:  you can't record a program  4:00 long")
                     .row(8, "if your longer speed only records for  3:16").cur(6, 32))
            s.send("BTab", "3", "Enter")
            # 03:00 fits at the shorter speed of 3:15.
            s.expect(E("3", "00:00", "03:00", "03:00", "03:15", "03:16"))


class Exit(unittest.TestCase):
    def assert_exits_blank(self, s):
        self.assertEqual(s.t.wait_exit(), 0)
        self.assertEqual(s.t.rows(), ["__EXIT__0"] + [""] * 24)

    def test_esc_on_every_screen(self):
        places = [("user3", n) for n in ("j", "z", "a", "b", "c", "d", "e")] + \
                 [("other", n) for n in ("b", "c", "d", "e")] + [("computer", "d")]
        for path, name in places:
            with self.subTest(path=path, screen=name), Session() as s:
                s.walk(path, name, check=False)
                s.send("Escape")
                self.assert_exits_blank(s)

    def test_esc_with_fields_half_typed_and_a_message_showing(self):
        with Session() as s:
            s.walk("user3", "c", check=False)
            s.send("1", "x")
            s.expect(C("01:40").at(12, 31, "1x").row(13, MSG_BCD[0]).row(14, MSG_BCD[1])
                     .cur(12, 32))
            s.send("Escape")
            self.assert_exits_blank(s)


if __name__ == "__main__":
    harness.main(needs=["tmux"])
