#!/usr/bin/env python3
"""The exits the manual promises besides Esc, each asserted exactly: the
fatal internal error (status 1, its message on standard error, the terminal
as it was found) and the lost terminal (status 129).

The fatal exit is seen through korvalen_fatal, built next to korvalen: the
same program whose memory release is refused with "insufficient memory", as
on a machine without the memory it asks for.
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from ptydrive import Pty  # noqa: E402

FIRST = b"i will record on a ..."
FATAL_MESSAGE = "korvalen: tape:  insuffcient memory\n"
# Generous: they only bound a hang, the program answers in milliseconds.
DEADLINE = 30


def fatal_binary():
    return os.path.join(os.path.dirname(harness.BINARY), "korvalen_fatal")


def with_stderr_to(path, argv):
    """argv run with its standard error to the file at path, its other
    streams on the terminal (the shell's exec keeps the process the same)."""
    return ["/bin/sh", "-c", 'exec "$@" 2>"$0"', path] + argv


class Exits(unittest.TestCase):
    def test_fatal_error_exits_1_with_its_message_and_the_terminal_as_found(self):
        # On the terminal, as a user sees it, and with standard error to a
        # file, where its bytes show whole. The error comes before the first
        # screen is drawn, so the terminal gets no byte but the message.
        with tempfile.TemporaryDirectory() as tmp:
            err = os.path.join(tmp, "stderr")
            cases = (
                ("stderr on the terminal", [fatal_binary()],
                 FATAL_MESSAGE.replace("\n", "\r\n").encode(), None),
                ("stderr to a file", with_stderr_to(err, [fatal_binary()]), b"", FATAL_MESSAGE),
            )
            for name, argv, on_terminal, in_file in cases:
                with self.subTest(case=name):
                    with Pty(argv) as p:
                        self.assertEqual(p.wait_exit(timeout=DEADLINE), 1)
                        self.assertEqual(bytes(p.output), on_terminal)
                        self.assertEqual(p.modes(), p.initial_modes)
                    if in_file is not None:
                        with open(err) as f:
                            self.assertEqual(f.read(), in_file)

    def test_lost_terminal_exits_129(self):
        # Without a controlling terminal the program learns of the loss from
        # its reads alone and says so on standard error. With one, SIGHUP
        # comes as well (128 + 1, the same status, no message), and which of
        # the two it sees first is the kernel's affair. A terminal hung up has
        # no modes left to read.
        went_away = "korvalen: the terminal went away\n"
        cases = ((False, (went_away,)), (True, (went_away, "")))
        with tempfile.TemporaryDirectory() as tmp:
            for controlling, messages in cases:
                with self.subTest(controlling=controlling):
                    err = os.path.join(tmp, "stderr-%s" % controlling)
                    with Pty(with_stderr_to(err, [harness.BINARY]), controlling=controlling) as p:
                        p.expect(FIRST, timeout=DEADLINE)
                        p.hang_up()
                        self.assertEqual(p.wait_exit(timeout=DEADLINE), 129)
                    with open(err) as f:
                        self.assertIn(f.read(), messages)

if __name__ == "__main__":
    harness.main()
