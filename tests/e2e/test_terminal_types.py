#!/usr/bin/env python3
"""Keys of terminal types whose descriptions disagree with the usual
sequences: what the description (terminfo) says about a key wins.

- vt100 and vt102 describe F5 to F10 with the application keypad's strings;
  the keypad keeps its digits.
- cons25 sends ESC [ M for F1 (elsewhere the start of a mouse report), and
  cons25 and sun send DEL for Delete (elsewhere Backspace).
- mach sends ESC [ 9 for Delete, which elsewhere would be the start of a
  longer sequence.

The program runs on a pseudo-terminal of its own with TERM set to the type;
keys are written as the bytes that type's description gives, and judged by
the texts the program writes in answer.
"""

import os
import sys
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from ptydrive import Pty, deadline  # noqa: E402
import screens  # noqa: E402
from test_terminal import terminfo  # noqa: E402

# The texts, as the bytes written to the terminal.
MARK_J_LAST, MARK_Z, MARK_A, MARK_HELP = (
    t.encode() for t in (screens.MARK_J_LAST, screens.MARK_Z, screens.MARK_A, screens.MARK_HELP))
# The texts of the input screens b, c and d that screen a does not show.
MARKS_BCD = (screens.MARK_B.encode(), screens.MARK_D.encode())
MSG_J, MSG_Z, MSG_A = (t.encode() for t in (screens.MSG_J, screens.MSG_Z, screens.MSG_A))
MSG_B = screens.MSG_BCD[0].rstrip().encode()


class Run:
    """One program on a terminal of the given type; `since` marks where the
    output of the last key sent begins."""

    def __init__(self, test, term):
        self.test = test
        self.caps = terminfo(term)
        self.p = Pty([harness.BINARY], term=term)
        self.since = 0
        self.p.expect(MARK_J_LAST)

    def send(self, data):
        self.since = len(self.p.output)
        self.p.write(data)

    def key(self, cap):
        self.send(self.caps[cap])

    def expect(self, text):
        self.p.expect(text, start=self.since)

    def expect_any(self, texts, timeout=None):
        end = deadline(timeout)
        while not any(t in self.p.output[self.since:] for t in texts):
            if time.monotonic() > end:
                raise AssertionError("none of %r in %r" % (texts, bytes(self.p.output[-400:])))
            self.p.take(0.02)

    def end(self):
        """Ends the program with Esc (status 0) and returns all it wrote:
        every key's whole answer is out by then, however slowly it came."""
        self.test.assertEqual(self.esc(), 0)
        return bytes(self.p.output)

    def esc(self):
        self.send(b"\x1b")
        return self.p.wait_exit()

    def close(self):
        self.p.close()


def each_term(test, terms, run):
    with ThreadPoolExecutor(max_workers=len(terms)) as pool:
        futures = [(term, pool.submit(run, term)) for term in terms]
    for term, future in futures:
        with test.subTest(term=term):
            future.result()


class Vt100Keypad(unittest.TestCase):
    def test_keypad_4_to_8_are_digits_not_f5_to_f10(self):
        def run(case):
            term, digit = case
            r = Run(self, term)
            try:
                # The descriptions give the keypad's 4..8 as kf5, kf6, kf7, kf9
                # and kf10.
                self.assertEqual([r.caps[c] for c in ("kf5", "kf6", "kf7", "kf9", "kf10")],
                                 [b"\x1bO" + c for c in (b"t", b"u", b"v", b"w", b"x")])
                # Screen a takes a digit as the combination and goes on;
                # F5..F10 would be refused, or (F7) go back to screen z.
                r.send(b"12")
                r.expect(MARK_A)
                r.send(b"\x1bO" + bytes([ord("p") + digit]))
                r.expect_any(MARKS_BCD)
                digit_sent = r.since
                # On the next screen the keypad 5 is typed into the field; as
                # F6 it would change the speeds (screen a again).
                r.send(b"\x1bOu")
                five_sent = r.since
                out = r.end()
                self.assertNotIn(MSG_A, out[digit_sent:], "keypad %d on screen a" % digit)
                answer = out[five_sent:]
                self.assertNotIn(MARK_A, answer, "keypad 5 after combination %d" % digit)
                self.assertNotIn(MSG_B, answer, "keypad 5 after combination %d" % digit)
                self.assertIn(b"5", answer)
            finally:
                r.close()

        cases = [(term, digit) for term in ("vt100", "vt102") for digit in (4, 5, 6, 7, 8)]
        with ThreadPoolExecutor(max_workers=len(cases)) as pool:
            futures = [(case, pool.submit(run, case)) for case in cases]
        for (term, digit), future in futures:
            with self.subTest(term=term, keypad=digit):
                future.result()


class DescribedKeysWin(unittest.TestCase):
    def test_f1_delete_and_backspace_as_each_description_gives_them(self):
        # Screen z takes Del (it deletes at the cursor, no message) and F1
        # (help), and refuses Backspace with its message.
        expected = {"cons25": (b"\x1b[M", b"\x7f", b"\x08"),
                    "sun": (b"\x1b[224z", b"\x7f", b"\x08"),
                    "mach": (b"\x1bOP", b"\x1b[9", b"\x7f")}

        def refusals(term, cap):
            """Screen z's refusals from a refused 3 until F1 opens help, with
            the key `cap` between them."""
            r = Run(self, term)
            try:
                r.send(b"1")
                r.expect(MARK_Z)
                r.send(b"3")  # refused, and left in the field under the cursor
                three_sent = r.since
                r.expect(MSG_Z)
                r.key(cap)
                r.key("kf1")
                help_shown = r.p.expect(MARK_HELP, start=three_sent)
                r.send(b"\x1b")  # leaves help
                r.expect(MARK_Z)
                return r.end()[three_sent:help_shown].count(MSG_Z)
            finally:
                r.close()

        def run(term):
            caps = terminfo(term)
            self.assertEqual((caps["kf1"], caps["kdch1"], caps["kbs"]), expected[term])
            self.assertEqual(refusals(term, "kdch1"), 1, "Delete refused")
            self.assertEqual(refusals(term, "kbs"), 2, "Backspace not refused once")

        each_term(self, tuple(expected), run)

    def test_a_key_that_starts_a_longer_sequence_elsewhere_is_one_key(self):
        # cons25's F1 as a mouse report would take the three bytes after it;
        # mach's Delete would be the start of a longer sequence. Either way
        # the 1 after it must still choose on screen j, which refuses the key
        # once.
        keys = {"cons25": (b"\x1b[M", "F1"),
                "mach": (b"\x1b[9", "Delete")}

        def run(term):
            key, name = keys[term]
            r = Run(self, term)
            try:
                r.send(key + b"1")
                sent = r.since
                r.expect(MARK_Z)
                self.assertEqual(r.end()[sent:].count(MSG_J), 1, "%s refused once on screen j" % name)
            finally:
                r.close()

        each_term(self, tuple(keys), run)

if __name__ == "__main__":
    harness.main()
