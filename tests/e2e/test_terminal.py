#!/usr/bin/env python3
"""Keys and characters as real terminals send them.

korvalen runs in a tmux pane with TERM set, for the program, to the terminal
type under test. Keys are written into its terminal as the raw bytes that type
sends (from its terminfo description, read with infocmp), and judged by what
the program then shows, or, where a screen cannot tell (a message written
again over itself, a key that writes nothing), by the bytes it writes.
"""

import os
import re
import subprocess
import sys
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Tmux  # noqa: E402
from ptydrive import Pty, deadline  # noqa: E402
import screens  # noqa: E402
from screens import (MARK_A, MARK_B, MARK_D, MARK_E, MARK_HELP, MARK_J, MARK_J_LAST,  # noqa: E402
                     MARK_Z, MSG_BCD, MSG_J, MSG_REQUIRED, MSG_Z)

TERMS = ("xterm-256color", "screen", "tmux-256color", "linux")
# The two families of key sequences among TERMS: vt220/xterm style and the
# Linux console's.
TWO_FAMILIES = ("xterm-256color", "linux")

ESC = b"\x1b"
KEYPAD = {d: b"\x1bO" + bytes([ord("p") + d]) for d in range(10)}

MSG_B = tuple(row.rstrip() for row in MSG_BCD)

ANSWER_J = (11, 65)
FIELD_Z = (11, 53)
FIELDS_B = ((12, 31), (12, 44))
FIELDS_D = ((6, 19), (6, 32))
RESULTS_CURSOR = (19, 65)


# terminfo string capabilities, as infocmp prints them.
_ESCAPES = {"E": 27, "e": 27, "n": 10, "l": 10, "r": 13, "t": 9, "b": 8, "f": 12, "s": 32,
            "^": ord("^"), "\\": ord("\\"), ",": ord(","), ":": ord(":")}


def _unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            n = text[i + 1]
            if n in "01234567":
                value = int(text[i + 1:i + 4], 8)
                out.append(value or 0x80)  # \0 stands for NUL, kept as \200
                i += 4
                continue
            out.append(_ESCAPES[n])
            i += 2
        elif c == "^":
            n = text[i + 1]
            out.append(0x7F if n == "?" else ord(n.upper()) & 0x1F)
            i += 2
        else:
            out.append(ord(c))
            i += 1
    return bytes(out)


def terminfo(term):
    out = subprocess.run(["infocmp", "-1", term], capture_output=True, text=True, check=True).stdout
    caps = {}
    for line in out.splitlines():
        m = re.match(r"^\s+([A-Za-z0-9_]+)=(.*),$", line)
        if m:
            caps[m.group(1)] = _unescape(m.group(2))
    return caps


KEY_CAPS = {"F1": "kf1", "F2": "kf2", "F6": "kf6", "F7": "kf7", "Del": "kdch1",
            "ShiftTab": "kcbt", "PgUp": "kpp", "PgDn": "knp"}


def keys_of(term):
    """The bytes each key of the program sends on that terminal type."""
    caps = terminfo(term)
    keys = {}
    for name, cap in KEY_CAPS.items():
        assert caps.get(cap, b"").startswith(ESC), "%s has no %s" % (term, cap)
        keys[name] = caps[cap]
    keys.update(Esc=ESC, Enter=b"\r", Tab=b"\t")
    return keys


# Screens.
def put(line, col, text):
    """`line` with `text` written from column `col` (from 1)."""
    line = line.ljust(col - 1 + len(text))
    return (line[:col - 1] + text + line[col - 1 + len(text):]).rstrip()


def changed(rows, **rows_by_number):
    """A copy of `rows` with some rows replaced: changed(rows, r13="...")."""
    out = list(rows)
    for key, text in rows_by_number.items():
        out[int(key[1:]) - 1] = text
    return out


def wait_screen(t, rows, cursor, timeout=None, what="screen"):
    """Waits until the pane shows exactly `rows` with the cursor at `cursor`."""
    t.wait_screen(rows, cursor, timeout, what)


def wait_page(t, other_than=None, timeout=None):
    """Waits for a help page other than the rows `other_than` drawn whole:
    the heading on row 1 and the cursor just after the page's last
    character, so that all its text is out. Returns its rows."""
    end = deadline(timeout)
    while True:
        rows, (row, col) = t.snapshot()
        last = max(i for i, r in enumerate(rows) if r) + 1
        if MARK_HELP in rows[0] and rows != other_than and row == last \
                and col == len(rows[last - 1]) + 1:
            return rows
        if time.monotonic() >= end:
            raise harness.Timeout("no new help page; cursor %r, pane:\n%s"
                                  % ((row, col), "\n".join(rows)))
        time.sleep(0.01)


def start(term, env=None):
    t = Tmux(harness.BINARY, term=term, env=env)
    try:
        t.wait_text(MARK_J)
        t.wait_cursor(*ANSWER_J)
    except BaseException:
        t.close()
        raise
    return t


def each_at_once(test, cases, run, label="case", **labels):
    """Runs run(case) for every case, a few at a time in threads, each case on
    a program of its own; a failing case is reported as a subtest. A case is
    a tuple whose first item names it, or a name itself."""
    with ThreadPoolExecutor(max_workers=8) as pool:
        futures = [(case, pool.submit(run, case)) for case in cases]
    for case, future in futures:
        with test.subTest(**{label: case[0] if isinstance(case, tuple) else case}, **labels):
            future.result()


def whole(t, screen):
    """The rows of `screen` (screens.py) in pane t, banner included."""
    return [t.rows()[0] if r is None else r for r in screen.rows]


def refusals(term, seqs):
    """For each byte string, on a program of its own at screen j: how many
    times the program writes its refusal (the message, blanked and written
    again for each further refused key) before "3" that follows it takes it
    to screen b."""
    message = MSG_J.encode()
    ptys = []
    try:
        for _ in seqs:
            ptys.append(Pty([harness.BINARY], term=term))
        starts = []
        for p, seq in zip(ptys, seqs):
            p.expect(MARK_J_LAST.encode())
            starts.append(len(p.output))
            p.write(seq)
            p.expect(message, start=starts[-1])
            p.write(b"3")
        counts = []
        for p, start in zip(ptys, starts):
            end = p.expect(MARK_B.encode(), start=start)
            counts.append(bytes(p.output[start:end]).count(message))
        return counts
    finally:
        for p in ptys:
            p.close()


class KeysOfEachTerminal(unittest.TestCase):
    """Every key the program uses, in the byte form of each terminal type."""

    @classmethod
    def setUpClass(cls):
        cls.keys = {term: keys_of(term) for term in TERMS}

    def test_del_f1_pgdn_pgup_esc_and_f2_on_screen_z_and_its_help(self):
        def run(term):
            k = self.keys[term]
            with start(term) as t:
                j = t.rows()
                t.send_hex(b"1")
                t.wait_text(MARK_Z)
                t.wait_cursor(*FIELD_Z)
                z = t.rows()
                # A refused 3 stays in the field; Del takes it out again.
                t.send_hex(b"3")
                wait_screen(t, changed(z, r11=put(z[10], FIELD_Z[1], "3"), r13=MSG_Z), FIELD_Z)
                t.send_hex(k["Del"])
                wait_screen(t, z, FIELD_Z, what="screen z after Del")

                t.send_hex(k["F1"])
                page1 = wait_page(t)
                t.send_hex(k["PgDn"])
                page2 = wait_page(t, page1)
                t.send_hex(k["PgDn"])
                page3 = wait_page(t, page2)
                self.assertNotEqual(page3, page1)
                t.send_hex(k["PgUp"])
                t.wait_for(lambda rows: rows == page2, what="help page 2 again")
                t.send_hex(k["PgUp"])
                t.wait_for(lambda rows: rows == page1, what="help page 1 again")
                t.send_hex(k["Esc"])
                wait_screen(t, z, FIELD_Z, what="screen z rebuilt after help")

                t.send_hex(k["F2"])
                wait_screen(t, j, ANSWER_J, what="screen j after F2")

        each_at_once(self, TERMS, run, label="term")

    def test_editing_keys_in_the_fields_of_screen_b(self):
        (row, hours), (_, minutes) = FIELDS_B

        def run(term):
            k = self.keys[term]
            with start(term) as t:
                j = t.rows()
                t.send_hex(b"3")
                t.wait_text(MARK_B)
                t.wait_cursor(row, hours)
                b = t.rows()

                def field(text, col, message=None):
                    rows = changed(b, r12=put(b[11], hours, text))
                    if message:
                        rows = changed(rows, r13=message)
                    wait_screen(t, rows, (row, col))

                t.send_hex(b"2")
                field("2", hours + 1)
                # Backspace moves back a cell and erases nothing, in both
                # of the forms terminals send it.
                t.send_hex(b"\x7f")
                field("2", hours)
                t.send_hex(b"5")
                field("5", hours + 1)
                t.send_hex(b"\x08")
                field("5", hours)
                t.send_hex(k["Del"])
                field("", hours)
                t.send_hex(k["Tab"])
                field("", minutes)
                t.send_hex(k["ShiftTab"])
                field("", hours)
                # From the first field back-tab goes round to the last.
                t.send_hex(k["ShiftTab"])
                field("", minutes)
                t.send_hex(k["Tab"])
                field("", hours)
                t.send_hex(k["Enter"])
                field("", hours, MSG_REQUIRED)
                t.send_hex(k["F7"])
                wait_screen(t, j, ANSWER_J, what="screen j after F7 on screen b")

        each_at_once(self, TERMS, run, label="term")

    def test_keypad_digits_type_their_digit_into_a_field(self):
        row, col = FIELDS_B[0]

        def run(term):
            with start(term) as t:
                t.send_hex(b"3")
                t.wait_text(MARK_B)
                t.wait_cursor(row, col)
                b = t.rows()
                for digit, seq in KEYPAD.items():
                    t.send_hex(seq)
                    wait_screen(t, changed(b, r12=put(b[11], col, str(digit))), (row, col + 1),
                                what="keypad %d (%r)" % (digit, seq))
                    t.send_hex(b"\x7f")
                    t.wait_cursor(row, col)

        each_at_once(self, TERMS, run, label="term")

    def test_a_whole_run_on_keypad_digits_with_enter_f7_and_f6(self):
        def run(term):
            k = self.keys[term]
            with start(term) as t:
                t.send_hex(b"1")
                t.wait_text(MARK_Z)
                t.send_hex(KEYPAD[2])
                a, a_cursor = whole(t, screens.A), screens.A.cursor
                wait_screen(t, a, a_cursor, what="screen a")
                t.send_hex(k["F7"])
                t.wait_text(MARK_Z)
                t.send_hex(KEYPAD[2])
                wait_screen(t, a, a_cursor, what="screen a again")
                t.send_hex(KEYPAD[9])
                t.wait_text(MARK_D)
                t.wait_cursor(*FIELDS_D[0])
                d = t.rows()
                t.send_hex(KEYPAD[2] + k["Tab"] + KEYPAD[4] + KEYPAD[5])
                filled = changed(d, r6=put(put(d[5], FIELDS_D[0][1], "2"), FIELDS_D[1][1], "45"))
                wait_screen(t, filled, (FIELDS_D[1][0], FIELDS_D[1][1] + 1))
                t.send_hex(k["Enter"])
                rows = t.wait_text(MARK_E)
                self.assertIn("recording time =  1:03", rows[5])
                self.assertIn("recording time =  1:42", rows[7])
                self.assertIn("recording time =  2:45", rows[14])
                # F7 on the results: screen d again, fields empty.
                t.send_hex(k["F7"])
                wait_screen(t, d, FIELDS_D[0], what="screen d after F7")
                t.send_hex(k["F6"])
                wait_screen(t, a, a_cursor, what="screen a after F6")

        each_at_once(self, TERMS, run, label="term")

    def test_screen_j_refuses_keypad_digits_and_takes_the_main_row(self):
        def run(term):
            caps = terminfo(term)
            with start(term) as t:
                j = t.rows()
                refused = changed(j, r13=MSG_J)
                t.send_hex(KEYPAD[1])
                wait_screen(t, refused, ANSWER_J, what="keypad 1 refused")
                # Keypad transmit mode is on wherever the terminal has it,
                # so a real keypad sends the sequences above.
                flag = t._tmux("display", "-p", "#{keypad_flag}").stdout.strip()
                self.assertEqual(flag, "1" if "smkx" in caps else "0")
                # Then the main row's 3: screen b as it first shows, which a
                # keypad 3 taken for a 3 before it would have changed (into
                # screen b with a 3 typed in its field).
                t.send_hex(KEYPAD[3])
                if "smkx" in caps:
                    t.send("KP3")
                t.send_hex(b"3")
                b = screens.B(other=True)
                wait_screen(t, whole(t, b), b.cursor, what="screen b after keypad 3 and 3")

        each_at_once(self, TERMS, run, label="term")

    def test_every_terminal_type_shows_the_same_screen(self):
        # Screen b with a digit, a glyph above 127 and a two-row message.
        harness.need("tmux")  # the runs skip in their subtests; the comparison would not
        seen = {}

        def run(term):
            with start(term) as t:
                t.send_hex(b"3")
                t.wait_text(MARK_B)
                t.send_hex(b"2" + "\u00e9".encode())
                t.wait_row(14, MSG_B[1])
                t.wait_cursor(FIELDS_B[0][0], FIELDS_B[0][1] + 1)
                seen[term] = t.wait_stable(quiet=0.05), t.cursor()

        each_at_once(self, TERMS, run, label="term")
        rows, cursor = seen[TERMS[0]]
        self.assertIn("maximum of 2\u00e9 hours", rows[11])
        for term in TERMS[1:]:
            with self.subTest(term=term):
                self.assertEqual(seen[term], (rows, cursor))

    def test_esc_ends_the_program_with_status_0(self):
        def run(term):
            for before in (b"", b"1"):
                with start(term) as t:
                    if before:
                        t.send_hex(before)
                        t.wait_text(MARK_Z)
                    t.send_hex(self.keys[term]["Esc"])
                    self.assertEqual(t.wait_exit(), 0, "Esc after %r" % before)

        each_at_once(self, TERMS, run, label="term")


# Sequences the program has no key for. Where a sequence holds "1", "3" or an
# ESC, a decoder that split it would act on those: screen j would move on or
# the program would end.
UNKNOWN = [
    ("up arrow", b"\x1b[A"),
    ("up arrow in application mode", b"\x1bOA"),
    ("Alt-up", b"\x1b[1;3A"),
    ("Ctrl-right", b"\x1b[1;5C"),
    ("F3 of xterm", b"\x1bOR"),
    ("F3 of the Linux console", b"\x1b[[C"),
    ("F3 of rxvt", b"\x1b[13~"),
    ("Shift-F1", b"\x1b[1;2P"),
    ("Alt-x", b"\x1bx"),
    ("Alt-1", b"\x1b1"),
    ("Alt-3", b"\x1b3"),
    ("focus in", b"\x1b[I"),
    ("bracketed paste", b"\x1b[200~13x\r\x1b[201~"),
    ("bracketed paste holding ESC", b"\x1b[200~\x1b1\x1b[201~"),
    ("X10 mouse press", b"\x1b[M\x20\x31\x33"),
    ("X10 mouse press far right", b"\x1b[M\x20\xc3\xa9"),
    ("SGR mouse press", b"\x1b[<0;13;1M"),
    ("SGR mouse release", b"\x1b[<0;10;5m"),
    ("overlong CSI", b"\x1b[" + b"1;" * 30 + b"3~"),
    ("euro sign", "\u20ac".encode()),
    ("emoji", "\U0001f600".encode()),
    ("e acute from a Latin-1 terminal", b"\xe9"),
    ("UTF-8 continuation byte alone", b"\x82"),
]


class KeysTheProgramDoesNotKnow(unittest.TestCase):
    """Each arrives as one key and is refused or ignored as a whole."""

    def test_screen_j_refuses_each_and_keeps_its_answer_row(self):
        def run(case, term):
            name, seq = case
            with start(term) as t:
                refused = changed(t.rows(), r13=MSG_J)
                t.send_hex(seq)
                wait_screen(t, refused, ANSWER_J, what=name)
                # Nothing is left half-read: the next key is a key, and it
                # shows screen b as it first shows. A stray "1" would have
                # led to screen z, a stray "3" typed into screen b's field,
                # a stray Esc ended the program.
                t.send_hex(b"3")
                b = screens.B(other=True)
                wait_screen(t, whole(t, b), b.cursor, what="screen b after " + name)

        for term in TWO_FAMILIES:
            each_at_once(self, UNKNOWN + [("e acute", "\u00e9".encode())],
                         lambda case: run(case, term), term=term)

    def test_each_is_one_key_by_the_count_of_its_refusals(self):
        # Each refused key blanks the message and writes it again after its
        # pause, so a sequence that became two refused keys, however alike
        # the two refusals look on the screen, writes it twice; the
        # yardstick, two refused letters, shows that the count sees that.
        two = ("two refused keys", b"xx")
        cases = UNKNOWN + [("e acute", "\u00e9".encode())]
        for term in TWO_FAMILIES:
            counts = refusals(term, [seq for _, seq in cases + [two]])
            for (name, _), count in zip(cases + [two], counts):
                with self.subTest(term=term, case=name):
                    self.assertEqual(count, 2 if name == two[0] else 1)

    def test_screen_b_refuses_each_with_nothing_in_the_field(self):
        row, col = FIELDS_B[0]

        def run(case, term):
            name, seq = case
            with start(term) as t:
                t.send_hex(b"3")
                t.wait_text(MARK_B)
                t.wait_cursor(row, col)
                rows = t.rows()
                t.send_hex(seq)
                wait_screen(t, changed(rows, r13=MSG_B[0], r14=MSG_B[1]), (row, col), what=name)
                t.send_hex(b"4")
                wait_screen(t, changed(rows, r12=put(rows[11], col, "4")), (row, col + 1),
                            what="a digit after " + name)

        for term in TWO_FAMILIES:
            each_at_once(self, UNKNOWN, lambda case: run(case, term), term=term)

    def test_results_screen_ignores_each_and_changes_nothing(self):
        # Judged by what the program writes from the results screen until F7
        # has shown screen d: the same bytes as for F7 alone, so the key
        # wrote nothing and changed nothing that F7 shows.
        f7 = keys_of("xterm-256color")["F7"]
        d = screens.D("9")

        def answer(keys):
            t = start("xterm-256color")
            try:
                t.send_hex(b"129" + b"2\t45\r")
                t.wait_text(MARK_E)
                t.wait_cursor(*RESULTS_CURSOR)
                t.record()
                t.send_hex(keys + f7)
                wait_screen(t, whole(t, d), d.cursor, what="screen d after %r" % keys)
            except BaseException:
                t.close()
                raise
            return t

        with answer(b"") as t:
            # All of it is out once screen d is; the log may lag a little.
            alone = t.wait_written(lambda out: MARK_D.encode() in out)
            alone = t.wait_stable_written(alone)

        def run(case):
            name, seq = case
            with answer(seq) as t:
                t.wait_written(lambda out: out == alone, what="the bytes of F7 alone after " + name)

        # Ignoring does not depend on the terminal type; one is enough.
        cases = UNKNOWN + [("e acute", "\u00e9".encode()), ("Ctrl-B", b"\x02")]
        each_at_once(self, cases, run)


# Characters typed into a field that have no key meaning of their own: each is
# stored and shown as its code page 437 glyph in the one cell, then refused.
# None: not a storable character, so nothing is shown.
ODD_CHARACTERS = [
    ("Ctrl-B", b"\x02", "\u263b"),
    ("Ctrl-J", b"\x0a", "\u25d9"),
    ("Ctrl-G", b"\x07", "\u2022"),
    ("Ctrl-L", b"\x0c", "\u2640"),
    ("Ctrl-D", b"\x04", "\u2666"),
    ("Ctrl-O", b"\x0f", "\u263c"),
    ("Ctrl-U", b"\x15", "\u00a7"),
    ("Ctrl-V", b"\x16", "\u25ac"),
    ("Ctrl-Q", b"\x11", "\u25c4"),
    ("Ctrl-S", b"\x13", "\u203c"),
    ("Ctrl-]", b"\x1d", "\u2194"),
    ("Ctrl-_", b"\x1f", "\u25bc"),
    ("e acute", "\u00e9".encode(), "\u00e9"),
    ("sharp s", "\u00df".encode(), "\u00df"),
    ("one quarter", "\u00bc".encode(), "\u00bc"),
    ("box line", "\u2500".encode(), "\u2500"),
    ("full block", "\u2588".encode(), "\u2588"),
    ("Ctrl-A", b"\x01", None),
    ("Ctrl-@", b"\x00", None),
    ("space", b" ", None),
]


class OddCharactersInAField(unittest.TestCase):
    def check(self, term, cases, env=None):
        row, col = FIELDS_B[0]

        def run(case):
            name, seq, glyph = case
            with start(term, env) as t:
                t.send_hex(b"3")
                t.wait_text(MARK_B)
                t.wait_cursor(row, col)
                rows = t.rows()
                t.send_hex(seq)
                want = changed(rows, r13=MSG_B[0], r14=MSG_B[1])
                if glyph is not None:
                    want[11] = put(rows[11], col, glyph)
                # The refused character stays in its cell with the cursor back
                # on it; every other row keeps its layout.
                wait_screen(t, want, (row, col), what=name)

        each_at_once(self, cases, run, term=term)

    def test_each_shows_as_one_glyph_in_its_cell(self):
        for term in TWO_FAMILIES:
            self.check(term, ODD_CHARACTERS)

    def test_without_a_utf8_locale_each_shows_as_one_question_mark(self):
        cases = [(name, seq, glyph and "?") for name, seq, glyph in ODD_CHARACTERS
                 if seq in (b"\x02", b"\x0a", b"\x01") or seq[0] >= 0x80]
        self.check("xterm-256color", cases, env={"LANG": "C", "LC_ALL": "C"})


if __name__ == "__main__":
    harness.main()
