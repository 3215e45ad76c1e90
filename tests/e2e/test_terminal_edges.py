#!/usr/bin/env python3
"""Where the terminal door meets what it did not set up: attributes a shell
left on, a terminal it may not open again by its name, windows of one or two
rows.
"""

import os
import shutil
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Tmux  # noqa: E402
from ptydrive import Pty, deadline, proc_state  # noqa: E402
from screens import MARK_J  # noqa: E402
from test_terminal_process import ShellPane, stall_on_help_pages  # noqa: E402


class LeftOverAttributes(unittest.TestCase):
    def test_the_screen_is_plain_after_a_shell_left_attributes_on(self):
        # Bold, underline, blink, reverse and colours, left on by the shell:
        # the program's cells show none of them.
        for term in ("xterm-256color", "linux"):
            with self.subTest(term=term), ShellPane(term) as s:
                s.type_line("printf '\\033[1;4;5;7;31;44m'; " + s.RUN)
                s.wait_text(MARK_J)
                s.wait_cursor(11, 65)
                shown = s._tmux("capture-pane", "-p", "-e").stdout
                self.assertIn(MARK_J, shown)
                self.assertNotIn("\x1b", shown, "cells drawn with attributes")


def unnamed_terminal(argv):
    """argv run so that its terminal cannot be opened again by its name, as
    when one user runs it in another user's terminal window: the terminal
    made read-only for its owner, and the run without the capabilities that
    would let root open it all the same."""
    drop = ""
    if os.geteuid() == 0:
        if not shutil.which("setpriv"):
            raise unittest.SkipTest("setpriv not installed (apt-get install util-linux): not checked")
        drop = "setpriv --inh-caps=-all --bounding-set=-all "
    return ["/bin/sh", "-c", 'chmod 400 "$(tty)" && exec %s"$0"' % drop] + list(argv)


def descriptors_of(pid, path):
    """How many of the process's descriptors lead to path."""
    fds = os.listdir("/proc/%d/fd" % pid)
    return sum(1 for fd in fds if os.readlink("/proc/%d/fd/%s" % (pid, fd)) == path)


class UnnamedTerminal(unittest.TestCase):
    def test_end_signals_end_it_while_that_terminal_reads_nothing(self):
        # Help pages back and forth fill the terminal's buffer while nothing
        # is read from it; the program is then stuck in a write on the
        # terminal's own description, which an end signal must cut short.
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name), Pty(unnamed_terminal([harness.BINARY])) as p:
                p.expect(MARK_J.encode())
                self.assertEqual(os.readlink("/proc/%d/exe" % p.pid), os.path.realpath(harness.BINARY))
                # Standard input, output and error only: no description of
                # its own to write through.
                self.assertEqual(descriptors_of(p.pid, os.ttyname(p.slave)), 3)
                p.settle(0.05)
                stall_on_help_pages(p)
                end = deadline(None)
                while not (proc_state(p.pid) == "S" and wchan(p.pid) == "wait_woken"):
                    self.assertLess(time.monotonic(), end, "never stuck on its output")
                    time.sleep(0.01)
                p.kill(sig)
                end = deadline(None)
                while p.poll() is None and time.monotonic() < end:
                    time.sleep(0.005)
                self.assertEqual(p.status, 128 + sig, "still running with its output stalled")
                self.assertEqual(p.modes(), p.initial_modes)


def wchan(pid):
    with open("/proc/%d/wchan" % pid) as f:
        return f.read().strip()


class OneOrTwoRows(unittest.TestCase):
    def test_the_notice_names_the_size_needed_and_esc_on_the_rows_there_are(self):
        cases = {
            (200, 1): ["korvalen needs a window of at least 80x24. Press Esc to quit. "
                       "This one is 200x1; please make it larger."],
            (80, 1): ["korvalen needs a window of at least 80x24. Press Esc to quit. This one is 80x1."],
            (40, 1): ["korvalen needs 80x24. Press Esc to quit."],
            (80, 2): ["korvalen needs a window of at least 80x24. Press Esc to quit.",
                      "This one is 80x2; please make it larger."],
            (40, 2): ["korvalen needs 80x24. Press Esc to quit.",
                      "This one is 40x2; please make it larger."],
        }
        for (width, height), rows in cases.items():
            with self.subTest(size="%dx%d" % (width, height)):
                with Tmux(harness.BINARY, width=width, height=height) as t:
                    t.wait_screen(rows, (1, 1), what="the notice")
                    t.send("Escape")
                    self.assertEqual(exit_status(t), 0)


def exit_status(t):
    """The status the pane's shell reports once the program has ended: in a
    window of one row its line has scrolled into tmux's history by then."""
    end = deadline(None)
    while True:
        text = t._tmux("capture-pane", "-p", "-S", "-10").stdout
        if "__EXIT__" in text:
            return int(text.split("__EXIT__")[1].split()[0])
        if time.monotonic() >= end:
            raise AssertionError("no exit status; pane:\n" + text)
        time.sleep(0.02)


if __name__ == "__main__":
    harness.main()
