#!/usr/bin/env python3
"""korvalen as a process on a terminal: how fast it answers Esc, how it ends
on signals, a lost terminal and job control, what it costs while it waits,
and how it refuses to run without a terminal.

Runs on a pseudo-terminal of its own (ptydrive) where the exact bytes, the
exit status and the terminal modes matter, and in tmux where a shell and its
screen are part of the story.
"""

import itertools
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Tmux, program_pid  # noqa: E402
from screens import MARK_B, MARK_HELP, MARK_J, MARK_J_LAST, MARK_Z, MSG_BCD, MSG_J  # noqa: E402
from ptydrive import SLOWDOWN, Pty, deadline, cpu_seconds, end_children, set_size, stty_g, wait_ended  # noqa: E402

TERMS = ("xterm-256color", "screen", "tmux-256color", "linux")
FIRST = MARK_J.encode()
MSG_B_2 = MSG_BCD[1]
MSG_J = MSG_J.encode()
END_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)
# Signals that nobody sends a terminal program on purpose, but whose default
# is to end the process all the same.
STRAY_END_SIGNALS = (signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGPIPE,
                     signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU, signal.SIGXFSZ,
                     signal.SIGIO, signal.SIGPWR)

# What xterm-256color brackets the run with (infocmp: smcup/rmcup, smkx/rmkx).
ALT_ON, ALT_OFF = b"\x1b[?1049h", b"\x1b[?1049l"
KEYPAD_ON, KEYPAD_OFF = b"\x1b[?1h\x1b=", b"\x1b[?1l\x1b>"


def run_on_pty(term="xterm-256color", **kw):
    p = Pty([harness.BINARY], term=term, **kw)
    p.expect(MARK_J_LAST.encode())
    return p


_ids = itertools.count()


class DirectPane(Tmux):
    """korvalen itself as the pane's process, with no shell between: the
    pane's end reaches it alone."""

    def __init__(self, term):
        self.socket = "kv-direct-%d-%d" % (os.getpid(), next(_ids))
        self.binary = harness.BINARY
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                   "env", "TERM=" + term, "LANG=C.UTF-8", harness.BINARY)
        self._tmux("set-option", "-g", "status", "off")
        try:
            self.wait_text(MARK_J)
        except BaseException:
            self.close()
            raise


def on_screen_b(s):
    """Screen b with "2" typed and a refused "x": rows and cursor."""
    s.type_line(s.RUN)
    s.wait_text(MARK_J)
    s.send_hex(b"3")
    s.wait_text(MARK_B)
    s.send_hex(b"2x")
    s.wait_row(14, MSG_B_2)
    s.wait_cursor(12, 32)
    return s.wait_stable(quiet=0.1), s.cursor()


def stall_on_help_pages(p):
    """From screen j, help pages back and forth until the pty takes no more:
    with nothing read from the terminal, the program ends stuck on its
    output."""
    p.write(b"1")
    p.expect(MARK_Z.encode())
    p.write(b"\x1bOP")  # F1
    p.expect(MARK_HELP.encode())
    time.sleep(0.1)
    for _ in range(300):
        try:
            p.write(b"\x1b[6~\x1b[5~")
        except BlockingIOError:
            break


class ShellPane(Tmux):
    """An interactive bash in a tmux pane, with TERM set for it and what it
    starts."""

    PROMPT = "shell$ "
    # How the shell starts korvalen: short, so the line never wraps.
    RUN = '"$KORVALEN"'

    def __init__(self, term):
        self.socket = "kv-shell-%d-%d" % (os.getpid(), next(_ids))
        self.binary = harness.BINARY
        env = ["env", "-i", "PATH=" + os.environ.get("PATH", "/usr/bin:/bin"), "HOME=/tmp",
               "TERM=" + term, "LANG=C.UTF-8", "PS1=" + self.PROMPT, "HISTFILE=/dev/null",
               "KORVALEN=" + harness.BINARY]
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                   *env, "bash", "--norc", "--noprofile", "-i")
        self._tmux("set-option", "-g", "status", "off")
        try:
            self.wait_text(self.PROMPT.rstrip())
        except BaseException:
            self.close()
            raise

    def close(self):
        try:
            end_children(self.pane_pid(), self.binary)  # one left by a failed test
        except ValueError:  # no pane left
            pass
        super().close()

    def type_line(self, line):
        self.send_literal(line)
        self.send("Enter")

    def flag(self, name):
        return self._tmux("display", "-p", "#{%s}" % name).stdout.strip()

    def wait_prompt_after(self, marker):
        """Waits for a fresh prompt on a row below the one holding `marker`."""
        def ok(rows):
            seen = [i for i, r in enumerate(rows) if marker in r]
            return bool(seen) and any(r == self.PROMPT.rstrip() for r in rows[seen[-1] + 1:])
        return self.wait_for(ok, what="a prompt after %r" % marker)


class EscAndSignals(unittest.TestCase):
    def test_lone_esc_is_answered_within_100_ms(self):
        # From the byte written to the process gone, with its exit status and
        # the terminal modes put back, less the same for Esc Esc, whose first
        # Esc the second one decides at once: what is left is the wait for
        # the rest of a sequence, apart from the cost of ending (large under
        # the sanitizers). A busy machine can only make a run slower, so the
        # best of a few counts for each.
        def took(term, keys):
            with run_on_pty(term) as p:
                t0 = time.monotonic()
                p.write(keys)
                status = p.wait_exit()
                took = time.monotonic() - t0
                self.assertEqual(status, 0)
                self.assertEqual(p.modes(), p.initial_modes)
                return took

        limit = 0.100 * SLOWDOWN
        for term in TERMS:
            with self.subTest(term=term):
                esc, yardstick = [], []
                for _ in range(5):
                    esc.append(took(term, b"\x1b"))
                    yardstick.append(took(term, b"\x1b\x1b"))
                    if min(esc) - min(yardstick) < limit:
                        break
                self.assertLess(min(esc) - min(yardstick), limit,
                                "Esc took %s ms, Esc Esc %s ms" % ([round(t * 1000) for t in esc],
                                                                   [round(t * 1000) for t in yardstick]))

    def test_terminal_modes_while_it_runs(self):
        # Keys at once, unechoed, flow control off, the signal keys kept; and
        # no output processing, so that the kernel passes each update on in
        # one piece rather than stopping at every line feed, carriage return
        # and backspace in it.
        with run_on_pty() as p:
            iflag, oflag, _, lflag, _, _, cc = termios.tcgetattr(p.slave)
            self.assertEqual(oflag & termios.OPOST, 0)
            self.assertEqual(lflag & (termios.ICANON | termios.ECHO), 0)
            self.assertEqual(lflag & termios.ISIG, termios.ISIG)
            self.assertEqual(iflag & (termios.IXON | termios.ICRNL), 0)
            # A screen change still lands where it should: line feeds move
            # straight down.
            p.write(b"1")
            p.expect(MARK_Z.encode())
            p.write(b"\x1b")
            self.assertEqual(p.wait_exit(), 0)
            self.assertEqual(p.modes(), p.initial_modes)

    def test_esc_leaves_no_program_text_behind(self):
        # Esc clears the screen before the program ends. Where the terminal
        # has an alternate screen the clear is not seen; on the Linux console
        # it is all that removes the program's screen.
        for term in TERMS:
            with self.subTest(term=term):
                with Tmux(harness.BINARY, term=term) as t:
                    t.wait_text(MARK_J)
                    t.send_hex(b"1")
                    t.wait_text(MARK_Z)
                    t.send_hex(b"\x1b")
                    self.assertEqual(t.wait_exit(), 0)
                    left = [r for r in t.rows() if r.strip() and "__EXIT__" not in r]
                    self.assertEqual(left, [])

    def test_end_signals_give_the_terminal_back_as_it_was(self):
        def idle(p):
            pass

        def in_the_error_pause(p):
            # The second refusal blanks the message, then pauses before it
            # writes it again: the signal comes once the blank is out.
            p.write(b"x")
            p.expect(MSG_J)
            p.settle(0.05)
            shown = len(p.output)
            p.write(b"x")
            p.expect(b"\x1b", start=shown)

        def with_a_sequence_half_read(p):
            p.write(b"\x1b[")

        states = (idle, in_the_error_pause, with_a_sequence_half_read)
        for term in ("xterm-256color", "linux"):
            for sig in END_SIGNALS:
                for state in states:
                    with self.subTest(term=term, signal=sig.name, state=state.__name__):
                        with run_on_pty(term) as p:
                            state(p)
                            p.kill(sig)
                            status = p.wait_exit()
                            self.assertIn(status, (128 + sig, -sig))
                            self.assertEqual(p.modes(), p.initial_modes)
                            out = bytes(p.output)
                            if term == "xterm-256color":
                                on = out.rfind(ALT_ON)
                                self.assertGreaterEqual(on, 0)
                                self.assertGreater(out.rfind(ALT_OFF), on)
                                self.assertGreater(out.rfind(KEYPAD_OFF), out.rfind(KEYPAD_ON))
                            else:
                                self.assertNotIn(ALT_ON, out)

    def test_stray_signals_that_end_it_give_the_terminal_back_too(self):
        for sig in STRAY_END_SIGNALS:
            with self.subTest(signal=sig.name):
                with run_on_pty() as p:
                    p.kill(sig)
                    status = p.wait_exit()
                    self.assertIn(status, (128 + sig, -sig))
                    self.assertEqual(p.modes(), p.initial_modes)
                    out = bytes(p.output)
                    self.assertGreater(out.rfind(ALT_OFF), out.rfind(ALT_ON))
                    self.assertGreater(out.rfind(KEYPAD_OFF), out.rfind(KEYPAD_ON))

    def test_shell_shows_its_own_screen_again_after_the_program_ends(self):
        with ShellPane("xterm-256color") as s:
            endings = [(sig.name, lambda pid, sig=sig: os.kill(pid, sig)) for sig in END_SIGNALS]
            endings.append(("Esc", lambda pid: s.send_hex(b"\x1b")))
            for n, (name, end) in enumerate(endings):
                with self.subTest(ending=name):
                    marker = "before-run-%d" % n
                    s.type_line("clear; echo " + marker)
                    s.wait_prompt_after(marker)
                    s.type_line(s.RUN)
                    s.wait_text(MARK_J)
                    self.assertEqual(s.flag("alternate_on"), "1")
                    end(program_pid(s.pane_pid()))
                    rows = s.wait_prompt_after(s.RUN)
                    self.assertNotIn(MARK_J, "\n".join(rows))
                    # What the shell had written before is back where it was.
                    self.assertEqual([r for r in rows if r][:2], [marker, s.PROMPT + s.RUN])
                    self.assertEqual(s.flag("alternate_on"), "0")
                    self.assertEqual(s.flag("keypad_flag"), "0")


class JobControl(unittest.TestCase):
    def test_ctrl_z_gives_the_shell_back_and_fg_redraws_the_screen(self):
        row, col = 12, 31
        for term in ("xterm-256color", "linux"):
            with self.subTest(term=term):
                with ShellPane(term) as s:
                    rows, cursor = on_screen_b(s)
                    for round_ in (1, 2):
                        s.send_hex(b"\x1a")  # Ctrl-Z
                        s.wait_prompt_after("Stopped")
                        self.assertEqual(s.flag("alternate_on"), "0", "round %d" % round_)
                        self.assertEqual(s.flag("keypad_flag"), "0", "round %d" % round_)
                        s.type_line("fg")
                        s.wait_for(lambda now: now == rows, what="the screen after fg, round %d" % round_)
                        s.wait_cursor(*cursor)
                        self.assertEqual(s.flag("alternate_on"), "1" if term != "linux" else "0")
                        self.assertEqual(s.flag("keypad_flag"), "1" if term != "linux" else "0")
                    # Still the same program state, and Ctrl-S is a key, not
                    # flow control that would freeze the screen.
                    s.send_hex(b"\x13")
                    s.wait_for(lambda now: "maximum of 2\u203c hours" in now[row - 1], what="Ctrl-S glyph")
                    s.send_hex(b"\x7f5")
                    s.wait_for(lambda now: "maximum of 5\u203c hours" in now[row - 1] and not now[12],
                               what="typing after Ctrl-S")
                    s.send_hex(b"\x1b")
                    s.wait_for(lambda now: MARK_B not in "\n".join(now) and s.PROMPT.rstrip() in now,
                               what="the shell after Esc")
                    s.type_line("echo status=$?")
                    s.wait_text("status=0")


class LostTerminal(unittest.TestCase):
    def test_closing_the_tmux_pane_ends_the_program_at_once(self):
        with DirectPane("xterm-256color") as t:
            pid = t.pane_pid()
            self.assertEqual(os.readlink("/proc/%d/exe" % pid), os.path.realpath(harness.BINARY))
            before = cpu_seconds(pid)
            t._tmux("kill-pane", check=False)
            used = wait_ended(pid, cpu=before) - before
            self.assertLess(used, 0.1 * SLOWDOWN, "used %.2f s of CPU while ending" % used)

    def test_hang_up_with_and_without_sighup(self):
        # Without a controlling terminal no SIGHUP comes: the program learns
        # of the loss from its reads alone.
        for controlling in (True, False):
            with self.subTest(controlling=controlling):
                with run_on_pty(controlling=controlling) as p:
                    p.hang_up()
                    status = p.wait_exit()
                    self.assertNotEqual(status, 0)
                    self.assertLess(p.cpu, 0.2 * SLOWDOWN, "the whole run used %.2f s of CPU" % p.cpu)


class Waiting(unittest.TestCase):
    def test_waiting_for_a_key_costs_no_cpu(self):
        # Idle; inside a bracketed paste that has not ended (only its end
        # marker ends it); after an unfinished sequence timed out. All three
        # are measured over the same half second (stretched by SLOWDOWN).
        cases = (("idle", b""), ("open paste", b"\x1b[200~abc"), ("half a sequence", b"\x1b[1;"))
        ptys = []
        try:
            for _ in cases:
                ptys.append(run_on_pty())
            for p, (_, keys) in zip(ptys, cases):
                p.write(keys)
            time.sleep(0.1)
            before = [cpu_seconds(p.pid) for p in ptys]
            # A busy loop would take all of it, however slow the machine.
            time.sleep(0.5 * SLOWDOWN)
            used = [cpu_seconds(p.pid) - b for p, b in zip(ptys, before)]
            for p, (name, keys), cpu in zip(ptys, cases, used):
                with self.subTest(case=name):
                    self.assertLess(cpu, 0.05 * SLOWDOWN, "%s: %.2f s of CPU in %.1f s"
                                    % (name, cpu, 0.5 * SLOWDOWN))
                    # The program still answers: an ended paste, or the
                    # timed-out sequence, is one refused key.
                    p.write(b"\x1b[201~")
                    p.expect(MSG_J)
                    p.write(b"\x1b")
                    self.assertEqual(p.wait_exit(), 0)
        finally:
            for p in ptys:
                p.close()


class NoTerminal(unittest.TestCase):
    def test_refuses_to_start_without_a_usable_terminal(self):
        b = shlex.quote(harness.BINARY)
        cases = (
            # name, shell command, TERM (None: unset), words the message names
            ("stdin from /dev/null", "%s < /dev/null", "xterm-256color", ["input"]),
            ("stdout to a file", "%s > {file}", "xterm-256color", ["output"]),
            ("stdout to a pipe", "set -o pipefail; %s | cat > {file}", "xterm-256color", ["output"]),
            ("neither a terminal", "%s < /dev/null > {file}", "xterm-256color", ["input"]),
            ("TERM unset", "%s", None, ["TERM"]),
            ("TERM unknown", "%s", "no-such-terminal", ["no-such-terminal"]),
            ("TERM without cursor addressing", "%s", "dumb", ["dumb"]),
        )
        # ncurses keeps what a failed newterm allocated; a leak checker in a
        # sanitizer build would add its report to the one line.
        suppressions = tempfile.NamedTemporaryFile("w", suffix=".supp")
        suppressions.write("leak:new_prescr\n")
        suppressions.flush()
        self.addCleanup(suppressions.close)
        for name, command, term, words in cases:
            with self.subTest(case=name):
                master, slave = os.openpty()
                set_size(slave, 25, 80)
                modes = stty_g(slave)
                with tempfile.NamedTemporaryFile() as out:
                    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                           "LSAN_OPTIONS": "suppressions=%s:print_suppressions=0" % suppressions.name}
                    if term:
                        env["TERM"] = term
                    line = (command % b).format(file=out.name)
                    try:
                        r = subprocess.run(["bash", "-c", line], stdin=slave, stdout=slave,
                                           stderr=subprocess.PIPE, env=env, timeout=5 * SLOWDOWN)
                        os.set_blocking(master, False)
                        try:
                            on_tty = os.read(master, 65536)
                        except BlockingIOError:
                            on_tty = b""
                        self.assertNotEqual(r.returncode, 0)
                        err = r.stderr.decode()
                        self.assertTrue(err.endswith("\n") and err.count("\n") == 1, repr(err))
                        # One line that fits the narrowest window the program runs in.
                        self.assertLessEqual(len(err) - 1, 80, repr(err))
                        for word in words:
                            self.assertIn(word, err)
                        # Nothing for the terminal: no escape sequence, no text.
                        self.assertEqual(on_tty.strip(), b"", repr(on_tty))
                        self.assertEqual(out.read(), b"")
                        self.assertEqual(stty_g(slave), modes)
                    finally:
                        os.close(master)
                        os.close(slave)

    def test_a_start_the_system_refuses_says_why_and_leaves_the_terminal_alone(self):
        # The terminal refuses the program's modes, or the system its signal
        # handling: the start stops with one line saying so, status 2,
        # nothing written to the terminal and its modes as they were.
        cases = (
            # KORVALEN_REFUSE, words the message names
            ("tcsetattr:1", ["terminal's modes", "Input/output error"]),
            ("sigaction", ["signals", "Invalid argument"]),
            ("sigprocmask", ["signals", "Invalid argument"]),
        )
        for refuse, words in cases:
            with self.subTest(refuse=refuse):
                with Pty([harness.BINARY], env=refusing(self, refuse)) as p:
                    self.assertEqual(p.wait_exit(), 2)
                    said = bytes(p.output).decode()
                    self.assertTrue(said.startswith("korvalen: ") and said.endswith("\r\n")
                                    and said.count("\n") == 1, repr(said))
                    for word in words:
                        self.assertIn(word, said)
                    self.assertEqual(p.modes(), p.initial_modes)

    def test_modes_refused_later_end_the_program_with_a_message(self):
        with self.subTest(when="taken back after a stop from outside"):
            with Pty([harness.BINARY], env=refusing(self, "tcsetattr:2")) as p:
                p.expect(b"i will record on a ...")
                p.settle(0.1)
                p.kill(signal.SIGSTOP)
                p.kill(signal.SIGCONT)
                self.assertEqual(p.wait_exit(), 129)
                self.assertIn(b"korvalen: cannot set the terminal's modes: Input/output error",
                              bytes(p.output))
        with self.subTest(when="given back at the end"):
            with Pty([harness.BINARY], env=refusing(self, "tcsetattr:2")) as p:
                p.expect(b"i will record on a ...")
                p.settle(0.1)
                p.write(b"\x1b")
                self.assertEqual(p.wait_exit(), 0)
                # Said once the screen is given up, where the shell shows it.
                self.assertTrue(bytes(p.output).endswith(
                    b"korvalen: cannot give the terminal its modes back (Input/output error);\n"
                    b"'stty sane' resets them\n"), repr(bytes(p.output)[-200:]))


def refusing(test, refuse):
    """The environment that has korvalen's call `refuse` refused (see
    tests/refuse_calls.cpp, built next to the binary)."""
    library = os.path.join(os.path.dirname(harness.BINARY), "libkorvalen_refuse.so")
    if not os.path.exists(library):
        test.skipTest("no %s: build the tests' targets" % library)
    # A sanitizer build wants its runtime first; the preloaded library
    # comes before it and does nothing it would check.
    return {"LD_PRELOAD": library, "KORVALEN_REFUSE": refuse,
            "ASAN_OPTIONS": "verify_asan_link_order=0"}


if __name__ == "__main__":
    harness.main()
