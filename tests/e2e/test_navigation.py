"""The keys of every screen in the real binary, in an 80x25 tmux pane: where
F7, F6 and F2 lead on each path, refused keys with their message row and the
cursor after it, and the keys the results screen ignores.

Usage: python3 test_navigation.py path/to/korvalen
"""

import unittest

import harness
from screens import (A, B, C, D, E, J, Z, ERROR_ROW, MARK_D, MSG_A, MSG_BCD, MSG_J, MSG_Z, Session,
                     step, time_keys)

D3 = D("3", "01:40", "04:10")
D_OTHER = D("3", "00:30", "01:30", other=True)
C_OTHER = C("00:30", other=True)
B_OTHER = B(other=True)

# Where F7, F6 and F2 lead: path, screen, key, the screen reached, and then
# more (keys, screen) steps that show the flow goes on as it should from there.
MOVES = [
    # user picks combination 3
    ("user3", "z", "F7", J, [(["1"], Z)]),
    ("user3", "a", "F7", Z, [(["2"], A)]),
    ("user3", "b", "F7", A, [(["3"], B())]),
    ("user3", "c", "F7", A, [(["3"], B()), (time_keys("00:10"), C("00:10"))]),
    ("user3", "d", "F7", A, [(["9"], D("9")), (["F7"], A)]),
    ("user3", "e", "F7", D3,
     [(time_keys("02:00"), E("3", "00:34", "01:26", "02:00", "01:40", "04:10"))]),
    ("user3", "b", "F6", A, [(["3"], B())]),
    ("user3", "c", "F6", A, [(["0"], D("0"))]),
    ("user3", "d", "F6", A, [(["3"], B())]),
    ("user3", "e", "F6", A, [(["9"], D("9"))]),
    ("user3", "z", "F2", J, [(["3"], B_OTHER)]),
    ("user3", "a", "F2", J, [(["1"], Z)]),
    ("user3", "b", "F2", J, [(["1"], Z)]),
    ("user3", "c", "F2", J, [(["3"], B_OTHER)]),
    ("user3", "d", "F2", J, [(["1"], Z)]),
    ("user3", "e", "F2", J, [(["3"], B_OTHER), (["F7"], J)]),
    # user picks combination 9
    ("user9", "d", "F7", A, [(["2"], D("2"))]),
    ("user9", "e", "F7", D("9"), [(time_keys("02:03"), E("9", "00:00", "02:03", "02:03"))]),
    ("user9", "d", "F6", A, [(["7"], D("7"))]),
    ("user9", "e", "F6", A, [(["8"], D("8"))]),
    ("user9", "d", "F2", J, [(["1"], Z)]),
    ("user9", "e", "F2", J, [(["1"], Z)]),
    # the computer picks
    ("computer", "z", "F7", J, [(["1"], Z)]),
    ("computer", "d", "F7", Z, [(["1"], D("9")), (["F7"], Z)]),
    ("computer", "e", "F7", D("9"), [(["F7"], Z)]),
    # F6 puts the user-picks tables in force: F7 on d now leads to a.
    ("computer", "d", "F6", A, [(["9"], D("9")), (["F7"], A)]),
    ("computer", "e", "F6", A, [(["9"], D("9")), (time_keys("02:45"),
                                                 E("9", "01:03", "01:42", "02:45")),
                                (["F7"], D("9")), (["F7"], A)]),
    ("computer", "z", "F2", J, [(["1"], Z)]),
    ("computer", "d", "F2", J, [(["1"], Z)]),
    ("computer", "e", "F2", J, [(["1"], Z)]),
    # other device
    ("other", "b", "F7", J, [(["1", "2", "9"], D("9")), (["F6"], A)]),
    ("other", "c", "F7", B_OTHER, [(time_keys("00:45"), C("00:45", other=True))]),
    ("other", "d", "F7", C_OTHER,
     [(time_keys("02:00"), D("3", "00:30", "02:00", other=True))]),
    ("other", "e", "F7", D_OTHER, [(["F7"], C_OTHER), (["F7"], B_OTHER), (["F7"], J)]),
    ("other", "b", "F2", J, [(["1", "2", "3"], B()), (["F6"], A)]),
    ("other", "c", "F2", J, [(["3"], B_OTHER)]),
    ("other", "d", "F2", J, [(["1"], Z)]),
    ("other", "e", "F2", J, [(["1", "2", "3"], B()), (time_keys("00:30"), C("00:30")),
                             (["F6"], A)]),
]


def with_message(screen, name, message, echo=None):
    """`screen` after a refused key: `message` (one text or two rows) on the
    screen's error line, the echoed character at the cursor, the cursor back."""
    row = ERROR_ROW[name]
    lines = (message,) if isinstance(message, str) else message
    want = screen
    for n, text in enumerate(lines):
        want = want.row(row + n, text)
    if echo:
        want = want.at(screen.cursor[0], screen.cursor[1], echo)
    return want


class NavigationKeys(unittest.TestCase):
    def test_f7_f6_f2_on_every_screen_of_every_path(self):
        for path, name, key, target, then in MOVES:
            with self.subTest(path=path, screen=name, key=key), Session() as s:
                s.walk(path, name)
                s.send(key)
                s.expect(target)
                for keys, screen in then:
                    s.send(*keys)
                    s.expect(screen)

    def test_f7_and_f6_leave_typed_fields_behind(self):
        # Typed but not submitted, with a message showing: the screen reached
        # is built afresh and the half-typed screen comes back empty.
        for key, target in (("F7", A), ("F6", A)):
            with self.subTest(key=key), Session() as s:
                s.walk("user9", "d")
                s.send("1", "Tab", "4", "x")
                s.expect(with_message(D("9").at(6, 19, "1").at(6, 32, "4").cur(6, 33), "d",
                                      MSG_BCD, echo="x"))
                s.send(key)
                s.expect(target)
                s.send("9")
                s.expect(D("9"))

    def test_f6_refused_on_the_other_device_path(self):
        for name in ("b", "c", "d"):
            with self.subTest(screen=name), Session() as s:
                start = s.walk("other", name).screen
                s.send("F6")
                s.expect(with_message(start, name, MSG_BCD))
                # The cursor goes back where it was, also inside a field.
                s.send("0")
                typed = start.at(start.cursor[0], start.cursor[1], "0")
                typed = typed.cur(start.cursor[0], start.cursor[1] + 1)
                s.expect(typed)
                s.send("F6")
                s.expect(with_message(typed, name, MSG_BCD))
                # The next key takes the message away, both rows of it.
                s.send("Tab")
                s.expect(typed.cur(start.cursor[0], 32 if name == "d" else 44))

    def test_f6_ignored_on_the_other_device_results(self):
        assert_ignored(self, "other", ["F6"], D_OTHER)


class RefusedKeys(unittest.TestCase):
    # screen, key, what it echoes (None: nothing)
    CASES = [
        ("j", k, None) for k in
        ("2", "0", "4", "5", "9", "Enter", "BSpace", "Tab", "BTab", "DC", "F1", "F2", "F3",
         "F6", "F7", "x", "Space", "Up", "KP1", "KP3")
    ] + [
        ("z", k, k) for k in ("3", "0", "4", "9", "x")
    ] + [
        ("z", k, None) for k in ("Enter", "BSpace", "Tab", "BTab", "F3", "F6", "Up", "Space")
    ] + [
        ("a", "x", "x"), ("a", "+", "+"),
    ] + [
        ("a", k, None) for k in ("Enter", "BSpace", "Tab", "BTab", "F3", "F6", "Up", "Space")
    ] + [
        (n, k, None) for n in ("b", "c", "d") for k in ("F1", "F3", "Up", "Home", "C-a", "Space")
    ] + [
        (n, "x", "x") for n in ("b", "c", "d")
    ] + [
        ("j", "é", None), ("b", "é", "é"),   # a character above 127 (code page 437)
    ]
    MESSAGES = {"j": MSG_J, "z": MSG_Z, "a": MSG_A, "b": MSG_BCD, "c": MSG_BCD, "d": MSG_BCD}

    def test_message_row_and_cursor(self):
        for name, key, echo in self.CASES:
            with self.subTest(screen=name, key=key), Session() as s:
                start = s.walk("user3", name, check=False).screen
                s.expect(start)
                s.send(key)
                s.expect(with_message(start, name, self.MESSAGES[name], echo))

    def test_refused_inside_a_field_puts_the_cursor_back_there(self):
        for name in ("b", "c", "d"):
            with self.subTest(screen=name), Session() as s:
                start = s.walk("user3", name).screen
                row, col = start.cursor
                s.send("1", "Tab", "2")
                typed = start.at(row, col, "1").at(row, 44 if name != "d" else 32, "2")
                typed = typed.cur(row, (44 if name != "d" else 32) + 1)
                s.expect(typed)
                s.send("F1")
                s.expect(with_message(typed, name, MSG_BCD))
                s.send("x")
                s.expect(with_message(typed, name, MSG_BCD, echo="x"))
                # The refused letter is typed over by the next key.
                s.send("5")
                s.expect(typed.at(row, typed.cursor[1], "5"))

    def test_other_device_screens_refuse_like_the_others(self):
        for name in ("b", "c", "d"):
            with self.subTest(screen=name), Session() as s:
                start = s.walk("other", name).screen
                s.send("F1")
                s.expect(with_message(start, name, MSG_BCD))

    def test_next_key_takes_the_message_away(self):
        with self.subTest(screen="z"), Session() as s:
            s.walk("user3", "z")
            s.send("3")
            s.expect(with_message(Z, "z", MSG_Z, echo="3"))
            s.send("DC")     # deletes the refused 3 under the cursor
            s.expect(Z)
            s.send("2")
            s.expect(A)
        with self.subTest(screen="z, typed over"), Session() as s:
            s.walk("user3", "z")
            s.send("4")
            s.expect(with_message(Z, "z", MSG_Z, echo="4"))
            s.t.record()
            s.send("Enter")  # refused too (its message written again); the 4 stays until typed over
            s.t.wait_written(lambda out: MSG_Z.encode() in out, what="the message again")
            s.expect(with_message(Z, "z", MSG_Z, echo="4"))
            s.send("1")
            s.expect(D("9"))
        with self.subTest(screen="a"), Session() as s:
            s.walk("user3", "a")
            s.send("Enter")
            s.expect(with_message(A, "a", MSG_A))
            s.send("x")
            s.expect(with_message(A, "a", MSG_A, echo="x"))
            s.send("DC")
            s.expect(A)
            s.send("3")
            s.expect(B())
        with self.subTest(screen="b"), Session() as s:
            s.walk("user3", "b")
            s.send("F1")
            s.expect(with_message(B(), "b", MSG_BCD))
            s.send("5")
            s.expect(B().at(12, 31, "5").cur(12, 32))
        with self.subTest(screen="j"), Session() as s:
            # Screen j keeps its message until the next refused key.
            s.send("2")
            s.expect(with_message(J, "j", MSG_J))
            s.t.record()
            s.send("x")
            s.t.wait_written(lambda out: MSG_J.encode() in out, what="the message again")
            s.expect(with_message(J, "j", MSG_J))
            s.send("1")
            s.expect(Z)

    def test_screen_j_refuses_keypad_1_and_3(self):
        with Session() as s:
            for key in ("KP1", "KP3", "KP1"):
                s.send(key)
                s.expect(with_message(J, "j", MSG_J))
            s.send("3")
            s.expect(B_OTHER)

    def test_same_refused_key_twice_blinks(self):
        # The message goes for a moment (one to two clock ticks) and comes
        # back: written again, where an unchanged row would not be.
        with Session() as s:
            s.send("2")
            s.expect(with_message(J, "j", MSG_J))
            s.t.record()
            s.send("2")
            s.t.wait_written(lambda out: MSG_J.encode() in out, what="the message written again")
            s.expect(with_message(J, "j", MSG_J))


class TakenKeys(unittest.TestCase):
    def test_keys_with_an_effect(self):
        # path, screen, keys, the screen they lead to
        cases = [
            ("user3", "z", ["KP1"], D("9")),
            ("user3", "z", ["KP2"], A),
            ("user3", "z", ["DC"], Z),
            ("user3", "a", ["KP3"], B()),
            ("user3", "a", ["DC"], A),
            ("user3", "b", ["Tab"], B().cur(12, 44)),
            ("user3", "b", ["Tab", "Tab"], B().cur(12, 31)),
            ("user3", "b", ["BTab"], B().cur(12, 44)),
            ("user3", "b", ["1", "2", "3"], B().at(12, 31, "13").cur(12, 32)),
            ("user3", "b", ["1", "2", "BSpace"], B().at(12, 31, "12").cur(12, 31)),
            ("user3", "b", ["BSpace"], B()),
            ("user3", "b", ["1", "2", "BSpace", "DC"], B().at(12, 31, "2").cur(12, 31)),
            ("user3", "c", ["KP4", "Tab", "KP5"], C("01:40").at(12, 31, "4").at(12, 44, "5")
             .cur(12, 45)),
            ("user3", "d", ["1", "Tab", "2", "BTab"], D3.at(6, 19, "1").at(6, 32, "2")),
            ("other", "d", ["Tab", "9", "Tab"], D_OTHER.at(6, 32, "9")),
        ]
        for path, name, keys, want in cases:
            with self.subTest(path=path, screen=name, keys=keys), Session() as s:
                s.walk(path, name)
                s.send(*keys)
                s.expect(want)


def assert_ignored(test, path, keys, back):
    """Each key on the results screen of `path` is taken and does nothing:
    sent before F7, it leads to screen `back` exactly, and the program
    writes for it and F7, and then for the way back to the results, the
    same bytes as for F7 alone."""
    e = step(path, "e")
    with Session() as s:
        s.walk(path, "e")
        s.t.record()
        rounds = [None] + list(keys) + [None]  # F7 alone first and last
        for key in rounds:
            with test.subTest(path=path, key=key):
                s.send(*([key] if key else []) + ["F7"])
                s.expect(back)
                s.send(*e.keys)
                s.expect(e.screen)
        # Rounds split where screen d's text is written: piece n holds the
        # results of round n - 1, key n, and F7 up to that text.
        mark = MARK_D.encode()
        out = s.t.wait_written(lambda out: out.count(mark) == len(rounds), what="every round")
        pieces = out.split(mark)[1:-1]
        for key, piece in zip(rounds[1:], pieces):
            with test.subTest(path=path, key=key, bytes_like="F7 alone"):
                test.assertEqual(piece, pieces[-1])


class ResultsScreenIgnores(unittest.TestCase):
    KEYS = ["1", "2", "3", "0", "9", "Enter", "BSpace", "Tab", "BTab", "DC", "F1", "F3", "x",
            "Space", "Up", "KP5", "C-a"]

    def test_user_path(self):
        assert_ignored(self, "user9", self.KEYS, D("9"))

    def test_other_device_path(self):
        assert_ignored(self, "other", self.KEYS + ["F6"], D_OTHER)


if __name__ == "__main__":
    harness.main(needs=["tmux"])
