#!/usr/bin/env python3
"""Never stuck, never deaf: job control from the shell, stops from outside,
a terminal that stops reading, windows of any size, terminals without an
alternate screen, stale LINES and COLUMNS, and bracketed paste asked for and
given up on every way out.
"""

import os
import re
import shutil
import signal
import tempfile
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Tmux, program_pid  # noqa: E402
from ptydrive import Pty, deadline, wait_ended, wait_waiting  # noqa: E402
from screens import MARK_B, MARK_J, MARK_Z, MSG_BCD  # noqa: E402
from test_terminal_process import ShellPane, on_screen_b, stall_on_help_pages  # noqa: E402

FIRST = MARK_J.encode()
MSG_B_2 = MSG_BCD[1]
END_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)
PASTE_ON, PASTE_OFF = b"\x1b[?2004h", b"\x1b[?2004l"


def job_end(rows, after):
    """The state bash reports job 1 ended in ("Exit 143", "Terminated", ...)
    below the row holding `after`, or None while it has reported no end."""
    seen = [i for i, r in enumerate(rows) if after in r]
    if not seen:
        return None
    states = re.findall(r"\[1\]\+?\s+(\S+(?: \d+)?)", "\n".join(rows[seen[-1] + 1:]))
    return next((st for st in states if st not in ("Stopped", "Running")), None)


class JobControl(unittest.TestCase):
    def test_kill_of_the_stopped_job_ends_it_at_once(self):
        for sig, name in ((signal.SIGTERM, ""), (signal.SIGHUP, "-HUP ")):
            with self.subTest(signal=sig.name):
                with ShellPane("xterm-256color") as s:
                    # bash reports a job's end as soon as it has reaped it
                    # (set -b); until then its jobs says "Stopped" still.
                    s.type_line('set -b; saved="$(stty -g)"')
                    s.type_line(s.RUN)
                    s.wait_text(MARK_J)
                    pid = program_pid(s.pane_pid())
                    s.send_hex(b"\x1a")  # Ctrl-Z
                    s.wait_prompt_after("Stopped")
                    # bash sends the signal, then SIGCONT.
                    kill = "kill %s%%1" % name
                    s.type_line(kill)
                    wait_ended(pid)
                    rows = s.wait_for(lambda rows: job_end(rows, kill), what="bash's report of the end")
                    # Ended by its own exit, with status 128+n.
                    self.assertEqual(job_end(rows, kill), "Exit %d" % (128 + sig))
                    s.type_line("jobs; echo jobs-done")
                    rows = s.wait_prompt_after("jobs-done")
                    listed = "\n".join(rows).split("jobs; echo jobs-done")[-1]
                    self.assertEqual(listed.strip().splitlines(), ["jobs-done", s.PROMPT.strip()])
                    # The shell kept the terminal: its modes, its screen.
                    s.type_line('[ "$(stty -g)" = "$saved" ] && echo modes-same')
                    s.wait_text("modes-same")
                    self.assertEqual(s.flag("alternate_on"), "0")
                    self.assertEqual(s.flag("keypad_flag"), "0")

    def test_sigstop_from_outside_then_fg_takes_the_terminal_back(self):
        for term in ("xterm-256color", "linux"):
            with self.subTest(term=term):
                with ShellPane(term) as s:
                    rows, cursor = on_screen_b(s)
                    pid = program_pid(s.pane_pid())
                    os.kill(pid, signal.SIGSTOP)
                    s.wait_text("Stopped")
                    s.type_line("fg")
                    # Redrawn exactly, in the program's modes again: Esc is a
                    # key, not "^[" echoed by the shell's terminal.
                    s.wait_screen(rows, cursor, what="the screen after fg")
                    if term == "xterm-256color":
                        self.assertEqual(s.flag("alternate_on"), "1")
                        self.assertEqual(s.flag("keypad_flag"), "1")
                    s.send_hex(b"\x7f5")
                    s.wait_for(lambda now: "maximum of 5x hours" in now[11] and not now[12],
                               what="typing after fg")
                    s.send_hex(b"\x1b")
                    s.wait_for(lambda now: MARK_B not in "\n".join(now), what="the shell after Esc")
                    s.type_line("echo status=$?")
                    s.wait_text("status=0")


    def test_in_the_background_it_leaves_the_terminal_to_the_shell(self):
        # Continued in the background (bg), or started there (&): nothing is
        # drawn and the modes are the shell's until fg brings it to the front.
        for how in ("bg", "&"):
            with self.subTest(how=how):
                with ShellPane("xterm-256color") as s:
                    s.type_line('saved="$(stty -g)"')
                    if how == "bg":
                        rows, cursor = on_screen_b(s)
                        s.send_hex(b"\x1a")
                        s.wait_prompt_after("Stopped")
                        s.type_line("bg")
                    else:
                        s.type_line(s.RUN + " &")
                    # Continued (stopped until bg: not yet waiting) or
                    # started, and waiting: all it does in the background is
                    # done.
                    wait_waiting(program_pid(s.pane_pid()))
                    s.type_line('[ "$(stty -g)" = "$saved" ] && echo modes-same')
                    s.wait_text("modes-same")
                    self.assertNotIn(MARK_J, "\n".join(s.rows()))
                    self.assertNotIn(MARK_B, "\n".join(s.rows()))
                    self.assertEqual(s.flag("alternate_on"), "0")
                    s.type_line("fg")
                    if how == "bg":
                        s.wait_screen(rows, cursor, what="the screen after fg")
                    else:
                        s.wait_text(MARK_J)
                        s.wait_cursor(11, 65)
                    self.assertEqual(s.flag("alternate_on"), "1")
                    s.send_hex(b"\x1b")
                    s.wait_for(lambda now: MARK_J not in "\n".join(now) and MARK_B not in "\n".join(now),
                               what="the shell after Esc")
                    s.type_line("echo status=$?")
                    s.wait_text("status=0")


class StalledOutput(unittest.TestCase):
    def test_end_signals_end_it_while_the_terminal_reads_nothing(self):
        # Help pages back and forth fill the terminal's buffer while nothing
        # is read from it; the program is then stuck on its output.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                with Pty([harness.BINARY]) as p:
                    p.expect(FIRST)
                    p.settle(0.05)
                    stall_on_help_pages(p)
                    time.sleep(1.0)
                    # Still running, with output waiting that nobody reads.
                    self.assertIsNone(p.poll())
                    t0 = time.monotonic()
                    p.kill(sig)
                    end = deadline(None)
                    while p.poll() is None and time.monotonic() < end:
                        time.sleep(0.005)
                    took = time.monotonic() - t0
                    self.assertIsNotNone(p.status, "still running %.1f s after %s" % (took, sig.name))
                    self.assertIn(p.status, (128 + sig, -sig))
                    self.assertEqual(p.modes(), p.initial_modes)


class HugeWindows(unittest.TestCase):
    def test_windows_of_32768_rows_or_columns_and_more(self):
        sizes = ((32768, 80), (25, 32768), (65535, 65535))
        for rows, cols in sizes:
            with self.subTest(size="%dx%d" % (cols, rows), when="at start"):
                with Pty([harness.BINARY], rows=rows, cols=cols) as p:
                    p.expect(FIRST)
                    p.write(b"1")
                    p.expect(MARK_Z.encode())
                    p.write(b"\x1b")
                    self.assertEqual(p.wait_exit(), 0)
                    self.assertEqual(p.modes(), p.initial_modes)
            with self.subTest(size="%dx%d" % (cols, rows), when="while running"):
                with Pty([harness.BINARY]) as p:
                    p.expect(FIRST)
                    p.settle(0.05)
                    mark = len(p.output)
                    # As `stty rows N cols M` on the terminal does.
                    subprocess.run(["stty", "rows", str(rows), "cols", str(cols)], stdin=p.slave, check=True)
                    p.expect(FIRST, start=mark)  # drawn again in the new window
                    p.write(b"1")
                    p.expect(MARK_Z.encode(), start=mark)
                    p.write(b"\x1b")
                    self.assertEqual(p.wait_exit(), 0)
                    self.assertEqual(p.modes(), p.initial_modes)


class NoAlternateScreen(unittest.TestCase):
    def test_every_way_out_leaves_a_cleared_screen_with_the_cursor_home(self):
        endings = [(sig.name, sig) for sig in END_SIGNALS] + [("Esc", None), ("Esc at the notice", "small")]
        for term in ("linux", "vt100"):
            for name, how in endings:
                with self.subTest(term=term, ending=name):
                    with Tmux(harness.BINARY, term=term) as t:
                        t.wait_text(MARK_J)
                        t.send_hex(b"3")
                        t.wait_text(MARK_B)
                        if how is None:
                            t.send_hex(b"\x1b")
                        elif how == "small":
                            t.resize(60, 20)
                            t.wait_text("80x24")
                            t.send_hex(b"\x1b")
                        else:
                            os.kill(program_pid(t.pane_pid()), how)
                        t.wait_text("__EXIT__")
                        rows = t.rows()
                        # The shell's line on the first row, nothing else.
                        self.assertTrue(rows[0].startswith("__EXIT__"), rows)
                        self.assertEqual([r for r in rows[1:] if r], [])


class Environment(unittest.TestCase):
    def test_lines_and_columns_in_the_environment_are_ignored(self):
        cases = (({"LINES": "24", "COLUMNS": "70"}, (80, 25), True),
                 ({"LINES": "60", "COLUMNS": "200"}, (80, 20), False))
        for env, (width, height), fits in cases:
            with self.subTest(env=env, window="%dx%d" % (width, height)):
                with Tmux(harness.BINARY, width=width, height=height, env=env) as t:
                    if fits:
                        t.wait_text(MARK_J)
                        rows = t.wait_stable(quiet=0.1)
                        self.assertNotIn("80x24", "\n".join(rows))
                        self.assertEqual(t.cursor(), (11, 65))
                        t.send_hex(b"3")
                        t.wait_text(MARK_B)
                    else:
                        t.wait_text("This one is 80x20")


class BracketedPaste(unittest.TestCase):
    def test_asked_for_while_running_and_given_up_on_every_way_out(self):
        def esc(p):
            p.write(b"\x1b")

        def term_signal(p):
            p.kill(signal.SIGTERM)

        def ctrl_z_then_esc(p):
            # Stopped and continued (the pty's job is orphaned, so the stop
            # passes at once): given up, asked for again, then Esc.
            mark = len(p.output)
            p.write(b"\x1a")
            p.expect(PASTE_OFF, start=mark)
            p.expect(PASTE_ON, start=mark)
            p.expect(FIRST, start=mark)
            p.settle(0.05)
            p.write(b"\x1b")

        for term in ("xterm-256color", "linux", "vt100"):
            for end in (esc, term_signal, ctrl_z_then_esc):
                with self.subTest(term=term, ending=end.__name__):
                    with Pty([harness.BINARY], term=term) as p:
                        p.expect(FIRST)
                        p.settle(0.05)
                        # Asked for before the first screen, in the same write.
                        self.assertLess(p.output.find(PASTE_ON), p.output.find(FIRST))
                        end(p)
                        p.wait_exit()
                        out = bytes(p.output)
                        self.assertGreater(out.rfind(PASTE_OFF), out.rfind(PASTE_ON))
                        self.assertEqual(p.modes(), p.initial_modes)


class OneWritePerUpdate(unittest.TestCase):
    def test_each_key_answer_goes_out_in_one_write(self):
        # Counted with strace: the writes between one read of a key and the
        # next. A refused key is two updates (the error line blanked, then
        # after the pause its message); every other answer here is one: a
        # whole screen, a digit's echo, a Tab.
        harness.need("strace")
        strace = shutil.which("strace")
        keys = [(b"x", 2), (b"1", 1), (b"\x1bOP", 1), (b"\x1b[6~", 1), (b"\x1b", 1), (b"2", 1),
                (b"9", 1), (b"2", 1), (b"\t", 1), (b"4", 1), (b"5", 1), (b"\r", 1)]
        with tempfile.NamedTemporaryFile(suffix=".strace") as log:
            # A sanitized build's leak check cannot run under a tracer.
            with Pty([strace, "-o", log.name, "-s", "64", "-e", "trace=read,write", harness.BINARY],
                     env={"ASAN_OPTIONS": "detect_leaks=0"}) as p:
                p.expect(FIRST)
                p.settle(0.2)
                for key, _ in keys:
                    p.write(key)
                    p.settle(0.25)
                p.write(b"\x1b")
                self.assertEqual(p.wait_exit(), 0)
            with open(log.name) as f:
                calls = re.findall(r"^(read|write)\((\d+), \"([^\"]*)", f.read(), re.M)
        # The terminal's descriptor is the one the first screen went to (it
        # starts by asking for bracketed paste); its writes are counted before
        # the first read of a key and after each.
        tty = next((fd for name, fd, text in calls if name == "write" and "2004h" in text), None)
        self.assertIsNotNone(tty, "no write asked for bracketed paste")
        groups = [0]
        for name, fd, _ in calls:
            if name == "read" and fd == "0":
                groups.append(0)
            elif name == "write" and fd == tty:
                groups[-1] += 1
        # The first screen; each key's answer; the way out after Esc.
        self.assertEqual(groups, [1] + [n for _, n in keys] + [1])


if __name__ == "__main__":
    harness.main()
