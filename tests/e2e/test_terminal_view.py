#!/usr/bin/env python3
"""Windows of 24 rows, and windows too small for the screen.

In a window of 24 rows the program shows 24 of its 25 rows through a view
that follows the cursor: rows 1-24, or rows 2-25 while the cursor stands on
row 25. A smaller window gets a notice that names the size needed and the
window's size and says that Esc quits.

Each 24-row pane here is held against what the program shows at 80x25 for
the same keys (the cell model, which the other end-to-end tests hold row for
row), through view().
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Tmux  # noqa: E402
from screens import (HELP_HEADING as HELP, MARK_A, MARK_B, MARK_E, MARK_J, MARK_Z,  # noqa: E402
                     MSG_HINT as HINT, PATHS)
from test_terminal_process import ShellPane  # noqa: E402

def view(rows, cursor):
    """What a window of 24 rows shows of the 25 rows `rows` with the cursor
    at `cursor` (both counted from 1): (rows, cursor)."""
    row, col = cursor
    if row == 25:
        return list(rows[1:25]), (24, col)
    return list(rows[:24]), (row, col)


class Twins:
    """The same keys to an 80x25 pane and an 80x24 one, on one terminal type."""

    def __init__(self, term="xterm-256color"):
        self.full = Tmux(harness.BINARY, term=term, width=80, height=25)
        try:
            self.short = Tmux(harness.BINARY, term=term, width=80, height=24)
        except BaseException:
            self.full.close()
            raise

    def send(self, *keys):
        self.full.send_all(*keys)
        self.short.send_all(*keys)

    def same(self, what, settle=0.1):
        """Waits until the 80x25 pane settles, then until the 80x24 pane
        shows its view of it. Returns the 80x25 rows and cursor."""
        rows = self.full.wait_stable(quiet=settle)
        cursor = self.full.cursor()
        want, where = view(rows, cursor)
        self.short.wait_screen(want, where, what=what)
        return rows, cursor

    def close(self):
        self.full.close()
        self.short.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class TwentyFourRows(unittest.TestCase):
    def test_the_typical_run_at_80x24(self):
        # Device 1, the user picks, combination 9, 2 Tab 45 Enter: every
        # screen on the way is the model's rows 1-24 with the cursor in place.
        for term in ("xterm-256color", "linux", "vt100"):
            with self.subTest(term=term):
                with Tmux(harness.BINARY, term=term, width=80, height=24) as t:
                    t.wait_text(MARK_J)
                    banner = t.rows()[0]
                    for step in PATHS["user9"]:
                        if step.keys:
                            t.send_all(*step.keys)
                        rows = list(step.screen.rows)
                        rows[0] = banner
                        want, where = view(rows, step.screen.cursor)
                        t.wait_screen(want, where, what="screen %s at 80x24" % step.name)
                    rows = t.rows()
                    self.assertIn("recording time =  1:03", rows[5])
                    self.assertIn("recording time =  1:42", rows[7])
                    self.assertIn("recording time =  2:45", rows[14])
                    t.send("Escape")
                    self.assertEqual(t.wait_exit(), 0)

    def test_help_hint_on_the_last_row_then_the_next_page_from_row_1(self):
        with Twins() as w:
            w.send("1")
            w.same("screen z")
            w.send("F1")
            page1, _ = w.same("help page 1")
            self.assertEqual(page1[0], HELP)
            # A refused key: the hint on row 25, the cursor after it; the
            # 24-row window shows rows 2-25.
            w.send("x")
            rows, cursor = w.same("the hint")
            self.assertEqual((rows[24], cursor), (HINT, (25, len(HINT) + 1)))
            self.assertEqual(w.short.rows()[23], HINT)
            self.assertEqual(w.short.rows()[0], page1[1])
            # The next page puts the cursor back above row 25: rows 1-24.
            w.send("PageDown")
            rows, cursor = w.same("help page 2")
            self.assertLess(cursor[0], 25)
            self.assertEqual(w.short.rows()[0], HELP)
            # And the hint again, on that page, then back to its calling screen.
            w.send("q")
            w.same("the hint on page 2")
            w.send("Escape")
            w.same("screen z again")

    def test_resizing_between_24_and_25_rows_redraws_exactly(self):
        def results(t):
            t.send_all("1", "2", "9", "2", "Tab", "4", "5", "Enter")
            t.wait_text(MARK_E)

        def help_with_the_hint(t):
            t.send_all("1")
            t.wait_text(MARK_Z)
            t.send_all("F1")
            t.wait_row(1, HELP)
            t.send_all("x")
            t.wait_row(25, HINT)

        for term in ("xterm-256color", "linux"):
            for setup in (results, help_with_the_hint):
                with self.subTest(term=term, screen=setup.__name__):
                    with Tmux(harness.BINARY, term=term) as t:
                        t.wait_text(MARK_J)
                        setup(t)
                        rows = t.wait_stable(quiet=0.1)
                        cursor = t.cursor()
                        for _ in range(2):
                            t.resize(80, 24)
                            want, where = view(rows, cursor)
                            t.wait_screen(want, where, what="at 80x24")
                            t.resize(80, 25)
                            t.wait_screen(rows, cursor, what="back at 80x25")
                        # Still answering where it was.
                        t.send("Escape")
                        if setup is results:
                            self.assertEqual(t.wait_exit(), 0)
                        else:
                            t.wait_text(MARK_Z)


class SmallWindow(unittest.TestCase):
    def notice(self, t, width, height):
        def shown(rows):
            text = " ".join(r.strip() for r in rows if r.strip())
            return "80x24" in text and "%dx%d" % (width, height) in text and "Esc" in text
        return t.wait_for(shown, what="the notice for %dx%d" % (width, height))

    def test_esc_at_the_notice_quits_with_status_0_and_the_shell_screen_back(self):
        for term in ("xterm-256color", "linux"):
            with self.subTest(term=term):
                with ShellPane(term) as s:
                    s.resize(70, 20)
                    s.type_line("clear; echo before-run")
                    s.wait_prompt_after("before-run")
                    s.type_line(s.RUN)
                    self.notice(s, 70, 20)
                    # A key typed at the notice is kept, not acted on yet (no
                    # screen b is drawn before the end); Esc then quits at once.
                    s.record()
                    s.send_hex(b"3")
                    s.send_hex(b"\x1b")
                    if term == "xterm-256color":
                        rows = s.wait_prompt_after(s.RUN)
                    else:
                        rows = s.wait_for(lambda rows: rows[0] == s.PROMPT.rstrip(), what="the prompt on row 1")
                    self.assertNotIn("80x24", "\n".join(rows))
                    self.assertNotIn(MARK_B.encode(), s.written())
                    s.type_line("echo status=$?")
                    s.wait_text("status=0")
                    if term == "xterm-256color":
                        # The shell's own screen, as it was before.
                        rows = s.rows()
                        self.assertEqual([r for r in rows if r][:2], ["before-run", s.PROMPT + s.RUN])
                        self.assertEqual(s.flag("alternate_on"), "0")
                    else:
                        # No alternate screen: the program's last screen is
                        # cleared, the cursor home.
                        self.assertEqual(s.rows()[0], s.PROMPT + "echo status=$?")
                    self.assertEqual(s.flag("keypad_flag"), "0")

    def test_esc_typed_at_the_notice_is_never_replayed(self):
        # Esc with other keys after it in one burst: it quits there and then.
        with Tmux(harness.BINARY, width=70, height=20) as t:
            self.notice(t, 70, 20)
            t.send_hex(b"1\x1b")
            self.assertEqual(t.wait_exit(), 0)
        # Keys before the window grows are acted on; no Esc among them.
        with Tmux(harness.BINARY, width=70, height=20) as t:
            self.notice(t, 70, 20)
            t.send_taken(b"1")  # read at the notice, before the window grows
            t.resize(80, 24)
            t.wait_text(MARK_Z)
            # Still running: the next key is taken.
            t.send_hex(b"2")
            t.wait_text(MARK_A)
            self.assertNotIn("__EXIT__", "\n".join(t.rows()))


if __name__ == "__main__":
    harness.main(needs=["tmux"])
