#!/usr/bin/env python3
"""Pastes and bursts of keys: Esc is never kept waiting behind them.

A refused key pauses the program for its error line (up to 110 ms); keys that
come meanwhile are held, at most 15 of them, the oldest dropped when more
come. A bracketed paste is one key. Judged by how many refusals the program
writes between the Esc and its end (at most one for each key it may hold, so
Esc waits behind no more than those, however slow the machine), by how often
the refusal is shown, and by the program's memory.
"""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Tmux  # noqa: E402
from ptydrive import Pty, deadline  # noqa: E402

from screens import MARK_B, MARK_J, MARK_Z, MSG_BCD, MSG_J, TYPE_AHEAD  # noqa: E402

MSG_B = MSG_BCD[0].rstrip()
FIELD_B = (12, 31)
PASTE_START, PASTE_END = b"\x1b[200~", b"\x1b[201~"

# A paragraph of 2000 characters with digits, tabs and line ends among its
# letters: typed one by one, its digits and Enter would fill and submit fields.
_SENTENCE = "The 3 tapes ran 2:13 at SP, so 45 minutes went to LP.\tThen 1 more\r"
PARAGRAPH = (_SENTENCE * (2000 // len(_SENTENCE) + 1))[:2000]


def status_kb(pid, field):
    """A field of /proc/pid/status in KiB (VmRSS, VmHWM)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError("no %s for pid %d" % (field, pid))


def feed(p, data, timeout=60.0):
    """Writes all of data to the program's terminal, reading its output
    meanwhile, so that neither side blocks the other. When it returns, the
    program has read all but what the terminal's buffer holds."""
    view = memoryview(data)
    end = deadline(timeout)
    while view:
        if time.monotonic() > end:
            raise AssertionError("the program stopped reading its input; %d bytes left" % len(view))
        try:
            n = os.write(p.master, view[:65536])
            view = view[n:]
        except BlockingIOError:
            p.take(0.002)


def asks_for_bracketed_paste():
    """Whether the program asks its terminal to bracket pastes."""
    with Pty([harness.BINARY]) as p:
        p.expect(MARK_J.encode())
        p.write(b"\x1b")
        p.wait_exit()
        return b"\x1b[?2004h" in p.output


REFUSAL = {"j": MSG_J.encode(), "b": MSG_B.encode()}


class BurstsThenEsc(unittest.TestCase):
    def start(self, screen):
        t = Tmux(harness.BINARY)
        try:
            t.wait_text(MARK_J)
            if screen == "b":
                t.send_hex(b"3")
                t.wait_text(MARK_B)
                t.wait_cursor(*FIELD_B)
            t.record()
        except BaseException:
            t.close()
            raise
        return t

    def refusals_before_the_end(self, t, screen):
        self.assertEqual(t.wait_exit(), 0)
        return t.written().count(REFUSAL[screen])

    def test_a_pasted_paragraph_is_one_key_and_esc_comes_after_it(self):
        for screen in ("j", "b"):
            with self.subTest(screen=screen), self.start(screen) as t:
                t._tmux("set-buffer", "-b", "para", PARAGRAPH)
                t._tmux("paste-buffer", "-p", "-d", "-b", "para")
                t.send("Escape")
                self.assertEqual(self.refusals_before_the_end(t, screen), 1)

    def test_100_refused_keys_then_esc_waits_only_for_the_keys_held(self):
        # One refusal in its pause, and the newest keys held behind it.
        for screen in ("j", "b"):
            with self.subTest(screen=screen), self.start(screen) as t:
                t.send_literal("x" * 100)
                t.send("Escape")
                refusals = self.refusals_before_the_end(t, screen)
                self.assertGreaterEqual(refusals, 1)
                self.assertLessEqual(refusals, TYPE_AHEAD + 1)

    def test_a_paste_into_a_field_is_refused_once_and_types_nothing(self):
        # Without brackets the paste would be typed key by key: the very
        # fault this case is for.
        self.assertTrue(asks_for_bracketed_paste(), "the program does not ask the terminal to bracket pastes")
        with self.start("b") as t:
            rows = t.rows()
            t._tmux("set-buffer", "-b", "para", PARAGRAPH)
            t._tmux("paste-buffer", "-p", "-d", "-b", "para")
            want = list(rows)
            want[12] = MSG_B
            want[13] = "       <del>, <f6>, <f7>, or <enter>"
            t.wait_screen(want, FIELD_B, what="screen b after the paste")
            # Nothing of the paste comes after the refusal: the next key
            # types into an empty field and takes the message away.
            t.send_hex(b"4")
            want = list(rows)
            want[11] = rows[11][:FIELD_B[1] - 1] + "4" + rows[11][FIELD_B[1]:]
            t.wait_screen(want, (FIELD_B[0], FIELD_B[1] + 1), what="a digit after the paste")


class BurstsWithNothingShown(unittest.TestCase):
    def test_a_whole_run_typed_at_once_loses_no_key(self):
        # 56 keys in one write while the program just waits for the next
        # one, none of them refused: each is taken in turn, as when typed one
        # at a time. Every screen on the way depends on the keys before it,
        # so a key lost anywhere ends somewhere else.
        f6, f7 = b"\x1b[17~", b"\x1b[18~"
        run = (b"129" + b"02\t45\r" + f7 + b"1\t30\r"  # a first plan, then one that fits at SP
               + f6 + b"3" + b"01\t40\r" + b"04\t10\r" + b"03\t20\r"
               + f7 + b"02\t50\r" + f7 + b"01\t15\r" + f7 + b"03\t05\r")
        with Tmux(harness.BINARY) as t:
            t.wait_text(MARK_J)
            t.send_hex(run)
            t.wait_row(15, " " * 28 + "program total recording time =  3:05")
            rows = t.rows()
            self.assertEqual(rows[5], " " * 29 + "LONGER speed recording time =  2:22")
            self.assertEqual(rows[7], " " * 28 + "SHORTER speed recording time =  0:43")
            self.assertEqual(t.cursor(), (19, 65))


class PastesOnAPty(unittest.TestCase):
    """Pastes written straight into the program's terminal, markers and all,
    as a terminal that was asked to bracket them sends them."""

    def run_one(self, data, held):
        """Writes data, then Esc; returns the output from data to the end and
        the resident memory growth in KiB (once data is read, and at the
        peak). Between the Esc and the end at most `held` refusals come."""
        with Pty([harness.BINARY]) as p:
            p.expect(b"reel-to-reel, etc.)")  # the last text of the screen
            rss0, hwm0 = status_kb(p.pid, "VmRSS"), status_kb(p.pid, "VmHWM")
            start = len(p.output)
            feed(p, data)
            rss1, hwm1 = status_kb(p.pid, "VmRSS"), status_kb(p.pid, "VmHWM")
            esc = len(p.output)
            p.write(b"\x1b")
            self.assertEqual(p.wait_exit(), 0)
            after_esc = bytes(p.output[esc:]).count(MSG_J.encode())
            self.assertLessEqual(after_esc, held, "refusals between the Esc and the end")
            return bytes(p.output[start:]), rss1 - rss0, hwm1 - hwm0

    def test_a_paste_of_any_size_is_one_refused_key_and_costs_no_memory(self):
        body = PARAGRAPH.encode()
        cases = [
            ("2000 characters", PASTE_START + body + PASTE_END),
            ("8 MiB", PASTE_START + body * (8 * 1024 * 1024 // len(body)) + PASTE_END),
        ]
        for name, data in cases:
            with self.subTest(paste=name):
                after, rss, hwm = self.run_one(data, held=1)
                self.assertEqual(after.count(MSG_J.encode()), 1, "refusals shown after the paste")
                self.assertLess(rss, 1024, "resident memory grew by %d KiB" % rss)
                self.assertLess(hwm, 1024, "peak resident memory grew by %d KiB" % hwm)

    def test_memory_stays_flat_without_an_end_marker_or_without_any_marker(self):
        cases = [
            # A paste whose end never comes: the Esc typed into it ends it.
            ("unended paste", PASTE_START + b"x" * (8 * 1024 * 1024)),
            # Keys typed faster than they are refused: only the newest wait.
            ("8 MiB of letters", b"x" * (8 * 1024 * 1024)),
        ]
        for name, data in cases:
            with self.subTest(case=name):
                _, rss, hwm = self.run_one(data, held=TYPE_AHEAD + 1)
                self.assertLess(rss, 1024, "resident memory grew by %d KiB" % rss)
                self.assertLess(hwm, 1024, "peak resident memory grew by %d KiB" % hwm)

    def test_keys_typed_during_refusals_are_the_newest_fifteen(self):
        # 40 refused letters, then "1": the letters refused are at most 15,
        # and "1", the newest key, still takes the program to screen z.
        with Pty([harness.BINARY]) as p:
            p.expect(b"reel-to-reel, etc.)")
            start = len(p.output)
            p.write(b"x" * 40 + b"1")
            p.expect(MARK_Z.encode(), start=start)
            refusals = bytes(p.output[start:]).count(MSG_J.encode())
            self.assertGreaterEqual(refusals, 1)
            self.assertLessEqual(refusals, TYPE_AHEAD)
            p.kill(signal.SIGTERM)


if __name__ == "__main__":
    harness.main()
