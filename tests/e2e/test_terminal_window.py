#!/usr/bin/env python3
"""The window korvalen runs in changes size under it.

The program draws its 80x25 screen at the top left; a smaller window gets a
notice instead, and the screen comes back exactly as it was once the window
is large enough again. Keys typed meanwhile are kept.
"""

import fcntl
import os
import signal
import struct
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Tmux, program_pid  # noqa: E402
from ptydrive import deadline  # noqa: E402
from screens import MARK_B, MARK_J, MSG_BCD  # noqa: E402

# linux has no alternate screen and draws differently; xterm-256color is the
# common case.
TERMS = ("xterm-256color", "linux")

MSG_B = tuple(row.rstrip() for row in MSG_BCD)
HOURS = (12, 31)


def on_screen_b_with_a_message(term):
    """Screen b with "2" typed and a refused "x" after it: a field holding
    text, a two-row message and the cursor inside the field."""
    t = Tmux(harness.BINARY, term=term)
    try:
        t.wait_text(MARK_J)
        t.send_hex(b"3")
        t.wait_text(MARK_B)
        t.send_hex(b"2x")
        t.wait_row(14, MSG_B[1])
        t.wait_cursor(HOURS[0], HOURS[1] + 1)
        t.wait_stable(quiet=0.1)
    except BaseException:
        t.close()
        raise
    return t


def wait_exactly(t, rows, cursor, what, timeout=None):
    t.wait_screen(rows, cursor, timeout, what)


def notice_shown(t, width, height):
    """Waits for the notice; returns its text as one line."""
    def shown(rows):
        text = " ".join(r.strip() for r in rows if r.strip())
        return "80x24" in text and "%dx%d" % (width, height) in text and "Esc" in text
    rows = t.wait_for(shown, what="the notice for %dx%d" % (width, height))
    return " ".join(r.strip() for r in rows if r.strip())


class Window(unittest.TestCase):
    def test_too_small_shows_a_notice_and_growing_back_redraws_exactly(self):
        # Each window change takes tmux a quarter of a second to pass on, so
        # the Linux console gets one size.
        sizes = {"xterm-256color": ((79, 25), (80, 23), (40, 10)), "linux": ((79, 24),)}
        for term in TERMS:
            with self.subTest(term=term):
                with on_screen_b_with_a_message(term) as t:
                    rows, cursor = t.rows(), t.cursor()
                    for width, height in sizes[term]:
                        t.resize(width, height)
                        text = notice_shown(t, width, height)
                        self.assertNotIn(MARK_B, text, "%dx%d" % (width, height))
                        t.resize(80, 25)
                        wait_exactly(t, rows, cursor, "back from %dx%d" % (width, height))
                    # And the screen still takes keys where it was.
                    t.send_hex(b"\x7f5")
                    rows[11] = rows[11].replace("maximum of 2x", "maximum of 5x")
                    rows[12] = rows[13] = ""
                    wait_exactly(t, rows, (HOURS[0], HOURS[1] + 1), "after typing")

    def test_started_in_a_small_window_the_screen_comes_when_it_grows(self):
        # A key typed meanwhile is acted on once the screen is there.
        for term in TERMS:
            with self.subTest(term=term):
                with Tmux(harness.BINARY, term=term, width=80, height=23) as t:
                    notice_shown(t, 80, 23)
                    # Read and kept: the notice stays.
                    t.send_taken(b"3")
                    notice_shown(t, 80, 23)
                    t.resize(80, 25)
                    t.wait_text(MARK_B)
                    t.wait_cursor(*HOURS)

    def test_larger_window_keeps_the_screen_at_the_top_left(self):
        for term in TERMS:
            with self.subTest(term=term):
                with on_screen_b_with_a_message(term) as t:
                    rows, cursor = t.rows(), t.cursor()
                    t.resize(100, 30)
                    wait_exactly(t, rows + [""] * 5, cursor, "in 100x30")
                    t.resize(80, 25)
                    wait_exactly(t, rows, cursor, "back in 80x25")

    def test_no_key_is_lost_to_a_resize_during_the_error_pause(self):
        # "x" is refused: the error line blanks and the program pauses for
        # one to two clock ticks before writing the message. The window
        # changes size inside that pause and digits are typed at once.
        row, col = HOURS
        cases = (("grow", [(100, 30)], [(80, 25)]),
                 ("shrink, type, grow", [(60, 20)], [(80, 25)]),
                 ("several sizes", [(81, 26), (79, 24), (80, 24), (82, 25)], [(80, 25)]))
        for term in TERMS:
            for name, during, after in cases if term == "xterm-256color" else cases[1:2]:
                with self.subTest(term=term, case=name):
                    with Tmux(harness.BINARY, term=term) as t:
                        t.wait_text(MARK_J)
                        t.send_hex(b"3")
                        t.wait_text(MARK_B)
                        t.wait_cursor(row, col)
                        empty = t.rows()
                        t.send_hex(b"x")
                        for size in during:
                            t.resize(*size)
                        t.send_hex(b"12")
                        for size in after:
                            t.resize(*size)
                        rows = list(empty)
                        rows[11] = empty[11].replace("maximum of   ", "maximum of 12")
                        wait_exactly(t, rows, (row, col + 1), name)

    def test_keys_typed_before_the_window_shrinks_are_all_kept(self):
        # A whole run is typed while the program is held up (stopped here,
        # as a busy or slow program would be), and the window shrinks before
        # the program reads a key of it: all of it was typed before the
        # notice, so none of it counts against the keys held at the notice.
        # The rest of the run is typed at the notice. Every screen on the
        # way depends on the keys before it, so a key lost anywhere ends
        # somewhere else.
        f6, f7 = b"\x1b[17~", b"\x1b[18~"
        before = (b"129" + b"2\t45\r" + f7 + b"1\t30\r" + f6 + b"3" + b"01\t40\r" + b"04\t10\r")
        at_notice = b"03\t20\r"
        with Tmux(harness.BINARY) as t:
            t.wait_text("i will record on a ...")
            t.wait_stable(quiet=0.1)
            tty = t._tmux("display", "-p", "#{pane_tty}").stdout.strip()
            fd = os.open(tty, os.O_RDWR | os.O_NOCTTY)
            pid = program_pid(t.pane_pid())
            try:
                os.kill(pid, signal.SIGSTOP)
                t.send_hex(before)
                wait_until(lambda: waiting_input(fd) == len(before), "the keys in the terminal")
                t.resize(60, 20)
                wait_until(lambda: window_size(fd) == (20, 60), "the window at 60x20")
                os.kill(pid, signal.SIGCONT)
                notice_shown(t, 60, 20)
                t.send_hex(at_notice)
                wait_until(lambda: waiting_input(fd) == 0, "the program to read the keys")
                time.sleep(0.1)
                notice_shown(t, 60, 20)
            finally:
                os.kill(pid, signal.SIGCONT)
                os.close(fd)
            t.resize(80, 25)
            t.wait_row(6, "      LONGER speed recording time =  2:47", timeout=10)
            rows = t.rows()
            self.assertEqual(rows[7], " " * 23 + "     SHORTER speed recording time =  0:33")
            self.assertEqual(rows[14], " " * 28 + "program total recording time =  3:20")
            self.assertEqual(t.cursor(), (19, 65))


def waiting_input(fd):
    """Bytes the terminal holds for the program to read."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


def window_size(fd):
    rows, cols = struct.unpack("HHHH", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8))[:2]
    return rows, cols


def wait_until(predicate, what, timeout=5.0):
    end = deadline(timeout)
    while not predicate():
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.01)


if __name__ == "__main__":
    harness.main(needs=["tmux"])
