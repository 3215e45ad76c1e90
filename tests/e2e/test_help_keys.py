"""The help pages' keys in the real binary, in an 80x25 tmux pane: F1 on
screens z and a, PgDn and PgUp (and keypad 3 and 9), the hint for any other
key, and Esc back to the calling screen built afresh.

Usage: python3 test_help_keys.py path/to/korvalen
"""

import time
import unittest

import harness
from ptydrive import deadline
from screens import HELP_HEADING as HEADING, MSG_HINT as HINT, MSG_Z, A, D, J, Z, Session

NEXT = "esc-exit help  pagedown-next page"
BOTH = "esc-exit help  pagedown-next page  pageup-prev page"
PREV = "esc-exit help  pageup-prev page"

# (key line, title on row 4) of each page
PAGES_Z = [
    (NEXT, "THE SINGLE MOST IMPORTANT QUESTION ABOUT ANY SOFTWARE IS ..."),
    (BOTH, "what's it for?"),
    (BOTH, "how can i get help?"),
    (BOTH, "What do you mean by 'recording speeds?'"),
    (BOTH, "if i select 'computer will pick recording speeds,'"),
    (BOTH, "what if i have a non-standard videocasette or a non-standard"),
    (BOTH, "i used your program and still had 2 or 3 minutes left"),
    (PREV, "what's the difference between STANDARD, OPTIMAL, and EXACT?"),
    (BOTH, "how can i get the most recent release?"),
] + [(BOTH, "how do you calculate the recording times? [page %d]" % n) for n in range(1, 6)] + [
    (PREV, "how do you calculate the recording times? [page 6]"),
]
PAGES_A = [
    (NEXT, "what do you mean by SP, LP, and SLP?"),
    PAGES_Z[7],
]


class Help:
    """Help opened from screen z or a of one session."""

    def __init__(self, test, s, pages):
        self.test, self.s, self.pages = test, s, pages

    def page(self, n, timeout=None):
        """Waits for page n drawn whole: its heading, key line and title, row 3
        and row 25 blank, and the cursor after the page's last character (so
        the text is all out). Returns the rows."""
        keys, title = self.pages[n]
        end = deadline(timeout)
        while True:
            rows, (row, col) = self.s.t.snapshot()
            last = max(i for i, r in enumerate(rows) if r) + 1
            if rows[0] == HEADING and rows[1] == keys and rows[2] == "" \
                    and rows[3] == " " * 8 + title and rows[24] == "" \
                    and row == last and col >= len(rows[last - 1]) + 1:
                return rows
            if time.monotonic() >= end:
                self.test.fail("help page %d never shown; cursor %r, pane:\n%s"
                               % (n, (row, col), "\n".join(rows)))
            time.sleep(0.01)

    def hint(self, page_rows, key):
        """`key` prints the hint on row 25 and changes nothing else."""
        self.s.send(key)
        want = list(page_rows[:24]) + [HINT]
        return self.s.t.wait_screen(want, (25, len(HINT) + 1))


def open_help(test, s, screen):
    if screen == "z":
        s.walk("user9", "z")
        s.send("F1")
        return Help(test, s, PAGES_Z)
    s.walk("user9", "a")
    s.send("F1")
    return Help(test, s, PAGES_A)


class HelpKeys(unittest.TestCase):
    def test_pages_of_screen_z_forward_and_back(self):
        with Session() as s:
            h = open_help(self, s, "z")
            h.page(0)
            s.send("PPage")        # no page before the first: page 0 again
            h.page(0)
            for n in range(1, 15):
                s.send("NPage")
                h.page(n)
            s.send("NPage")        # no page after the last: page 14 again
            h.page(14)
            for n in range(13, -1, -1):
                s.send("PPage")
                h.page(n)
            s.send("Escape")
            s.expect(Z)

    def test_pages_of_screen_a(self):
        with Session() as s:
            h = open_help(self, s, "a")
            h.page(0)
            s.send("NPage")
            h.page(1)
            s.send("NPage")
            h.page(1)
            s.send("PPage")
            h.page(0)
            s.send("PPage")
            h.page(0)
            s.send("Escape")
            s.expect(A)

    def test_second_page_of_a_is_the_eighth_of_z(self):
        with Session() as s:
            h = open_help(self, s, "z")
            h.page(0)
            s.send(*["NPage"] * 7)
            from_z = h.page(7)
            s.send("Escape")
            s.expect(Z)
            s.send("2")
            s.expect(A)
            s.send("F1")
            h = Help(self, s, PAGES_A)
            h.page(0)
            s.send("NPage")
            self.assertEqual(h.page(1), from_z)
            # In the set of 15 that page goes on to the next one, in the
            # set of 2 it is the last.
            s.send("Escape")
            s.expect(A)
            s.send("F7")
            s.expect(Z)
            s.send("F1", *["NPage"] * 8)
            Help(self, s, PAGES_Z).page(8)

    def test_other_keys_print_the_hint(self):
        keys = ["F1", "Enter", "x", "5", "1", "Tab", "BSpace", "F2", "F6", "F7", "DC", "Up",
                "Space"]
        for screen, pages in (("z", PAGES_Z), ("a", PAGES_A)):
            with self.subTest(screen=screen), Session() as s:
                h = open_help(self, s, screen)
                rows = h.page(0)
                for key in keys:
                    with self.subTest(key=key):
                        h.hint(rows, key)
                # PgUp redraws page 0 and the hint goes; PgDn likewise on page 1.
                s.send("PPage")
                h.page(0)
                s.send("NPage")
                rows = h.page(1)
                h.hint(rows, "x")
                s.send("NPage")
                h.page(1 if screen == "a" else 2)

    def test_keypad_9_and_3_page_like_pgup_and_pgdn(self):
        with Session() as s:
            h = open_help(self, s, "z")
            h.page(0)
            s.send("KP3")
            h.page(1)
            s.send("KP3")
            h.page(2)
            s.send("KP9")
            h.page(1)
            s.send("KP9", "KP9")
            h.page(0)

    def test_esc_on_any_page_rebuilds_the_screen(self):
        for screen, pages, back in (("z", range(15), Z), ("a", range(2), A)):
            for n in pages:
                with self.subTest(screen=screen, page=n), Session() as s:
                    h = open_help(self, s, screen)
                    h.page(0)
                    s.send(*["NPage"] * n)
                    h.page(n)
                    s.send("Escape")
                    s.expect(back)
                    # Help opens on its first page again.
                    s.send("F1")
                    h.page(0)

    def test_keys_typed_in_help_leave_no_trace(self):
        # The digit typed in help is not taken as the screen's answer, and the
        # screen comes back with an empty field.
        with Session() as s:
            h = open_help(self, s, "z")
            h.hint(h.page(0), "1")
            s.send("Escape")
            s.expect(Z)
            s.send("Enter")          # the field is empty: refused, not submitted
            s.expect(Z.row(13, MSG_Z))
            s.send("1")
            s.expect(D("9"))
        with Session() as s:
            h = open_help(self, s, "a")
            h.hint(h.page(0), "9")
            s.send("Escape")
            s.expect(A)
            s.send("F7")
            s.expect(Z)

    def test_screen_keys_after_help(self):
        # After help the screen's own keys work as before: F7, F2, Esc.
        with Session() as s:
            open_help(self, s, "a").page(0)
            s.send("Escape")
            s.expect(A)
            s.send("F7")
            s.expect(Z)
            s.send("F1")
            Help(self, s, PAGES_Z).page(0)
            s.send("Escape")
            s.expect(Z)
            s.send("F2")
            s.expect(J)
            s.send("1", "F1")
            Help(self, s, PAGES_Z).page(0)
            s.send("Escape")
            s.expect(Z)
            s.send("Escape")
            self.assertEqual(s.t.wait_exit(), 0)

    def test_open_and_leave_help_100_times_on_each_screen(self):
        for screen, back in (("z", Z), ("a", A)):
            with self.subTest(screen=screen), Session() as s:
                h = open_help(self, s, screen)
                first, where = h.page(0), s.t.cursor()
                s.send("Escape")
                s.expect(back)
                for _ in range(100):
                    s.send("F1")
                    s.t.wait_screen(first, where)
                    s.send("Escape")
                    s.expect(back)
                # And the screen still answers: a choice goes on.
                s.send("2" if screen == "z" else "9")
                s.expect(A if screen == "z" else D("9"))


if __name__ == "__main__":
    harness.main(needs=["tmux"])
