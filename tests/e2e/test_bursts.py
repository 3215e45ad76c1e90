#!/usr/bin/env python3
"""Pastes and bursts of keys: Esc is never kept waiting behind them.

A refused key pauses the program for its error line (up to 110 ms); keys that
come meanwhile are held, at most 15 of them, the oldest dropped when more
come. A bracketed paste is one key. Judged by how soon Esc ends the program
after a burst, by how often the refusal is shown, and by the program's memory.
"""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Tmux  # noqa: E402
from ptydrive import Pty  # noqa: E402

MARK_J = "i will record on a ..."
MARK_B = "could record for a maximum of"
MSG_J = "tape:  enter 1, 3, or esc"
MSG_B = "tape:  enter number (0-9), <escape>, <backspace>, <tab>, <backtab>,"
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
    meanwhile, so that neither side blocks the other."""
    view = memoryview(data)
    deadline = time.monotonic() + timeout
    while view:
        if time.monotonic() > deadline:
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


class BurstsThenEsc(unittest.TestCase):
    def start(self, screen):
        t = Tmux(harness.BINARY)
        try:
            t.wait_text(MARK_J)
            if screen == "b":
                t.send_hex(b"3")
                t.wait_text(MARK_B)
                t.wait_cursor(*FIELD_B)
        except BaseException:
            t.close()
            raise
        return t

    def test_a_pasted_paragraph_then_esc_ends_within_3_s(self):
        for screen in ("j", "b"):
            with self.subTest(screen=screen), self.start(screen) as t:
                t._tmux("set-buffer", "-b", "para", PARAGRAPH)
                t0 = time.monotonic()
                t._tmux("paste-buffer", "-p", "-d", "-b", "para")
                t.send("Escape")
                self.assertEqual(t.wait_exit(timeout=5), 0)
                took = time.monotonic() - t0
                self.assertLess(took, 3.0, "Esc ended the program %.2f s after the paste" % took)

    def test_100_refused_keys_then_esc_ends_within_4_s(self):
        for screen in ("j", "b"):
            with self.subTest(screen=screen), self.start(screen) as t:
                t0 = time.monotonic()
                t.send_literal("x" * 100)
                t.send("Escape")
                self.assertEqual(t.wait_exit(timeout=8), 0)
                took = time.monotonic() - t0
                self.assertLess(took, 4.0, "Esc ended the program %.2f s after the keys" % took)

    def test_a_paste_into_a_field_is_refused_once_and_types_nothing(self):
        if not asks_for_bracketed_paste():
            self.skipTest("the program does not ask the terminal to bracket pastes")
        with self.start("b") as t:
            rows = t.rows()
            t._tmux("set-buffer", "-b", "para", PARAGRAPH)
            t._tmux("paste-buffer", "-p", "-d", "-b", "para")
            want = list(rows)
            want[12] = MSG_B
            want[13] = "       <del>, <f6>, <f7>, or <enter>"
            t.wait_screen(want, FIELD_B, what="screen b after the paste")
            time.sleep(0.3)  # nothing of the paste comes after the refusal
            t.wait_screen(want, FIELD_B, timeout=0, what="screen b a moment later")


class BurstsWithNothingShown(unittest.TestCase):
    def test_a_whole_run_typed_at_once_loses_no_key(self):
        # Thirty-odd keys in one write while the program just waits for the
        # next one, none of them refused: each is taken in turn, as when
        # typed one at a time. Every screen on the way depends on the keys
        # before it, so a key lost anywhere ends somewhere else.
        f6, f7 = b"\x1b[17~", b"\x1b[18~"
        run = (b"129" + b"2\t45\r" + f7 + b"1\t30\r"  # a first plan, then one that fits at SP
               + f6 + b"3" + b"01\t40\r" + b"04\t10\r" + b"03\t20\r")
        with Tmux(harness.BINARY) as t:
            t.wait_text(MARK_J)
            t.send_hex(run)
            t.wait_row(6, "      LONGER speed recording time =  2:47", timeout=10)
            rows = t.rows()
            self.assertEqual(rows[7], " " * 23 + "     SHORTER speed recording time =  0:33")
            self.assertEqual(rows[14], " " * 28 + "program total recording time =  3:20")
            self.assertEqual(t.cursor(), (19, 65))


class PastesOnAPty(unittest.TestCase):
    """Pastes written straight into the program's terminal, markers and all,
    as a terminal that was asked to bracket them sends them."""

    def run_one(self, data, esc_within):
        """Writes data, then Esc; returns the output after data and the
        resident memory growth in KiB (now and at the peak)."""
        with Pty([harness.BINARY]) as p:
            p.expect(MARK_J.encode())
            p.settle(0.1)
            rss0, hwm0 = status_kb(p.pid, "VmRSS"), status_kb(p.pid, "VmHWM")
            start = len(p.output)
            feed(p, data)
            p.settle(0.3, timeout=30)
            rss1, hwm1 = status_kb(p.pid, "VmRSS"), status_kb(p.pid, "VmHWM")
            after = bytes(p.output[start:])
            t0 = time.monotonic()
            p.write(b"\x1b")
            self.assertEqual(p.wait_exit(timeout=10), 0)
            took = time.monotonic() - t0
            self.assertLess(took, esc_within, "Esc took %.2f s" % took)
            return after, rss1 - rss0, hwm1 - hwm0

    def test_a_paste_of_any_size_is_one_refused_key_and_costs_no_memory(self):
        body = PARAGRAPH.encode()
        cases = [
            ("2000 characters", PASTE_START + body + PASTE_END),
            ("8 MiB", PASTE_START + body * (8 * 1024 * 1024 // len(body)) + PASTE_END),
        ]
        for name, data in cases:
            with self.subTest(paste=name):
                after, rss, hwm = self.run_one(data, esc_within=1.0)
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
                _, rss, hwm = self.run_one(data, esc_within=3.0)
                self.assertLess(rss, 1024, "resident memory grew by %d KiB" % rss)
                self.assertLess(hwm, 1024, "peak resident memory grew by %d KiB" % hwm)

    def test_keys_typed_during_refusals_are_the_newest_fifteen(self):
        # 40 refused letters, then "1": the letters refused are at most 15,
        # and "1", the newest key, still takes the program to screen z.
        with Pty([harness.BINARY]) as p:
            p.expect(MARK_J.encode())
            p.settle(0.1)
            start = len(p.output)
            p.write(b"x" * 40 + b"1")
            p.expect(b"enter number (1 or 2):", timeout=5, start=start)
            refusals = bytes(p.output[start:]).count(MSG_J.encode())
            self.assertGreaterEqual(refusals, 1)
            self.assertLessEqual(refusals, 15)
            p.kill(signal.SIGTERM)


if __name__ == "__main__":
    harness.main()
