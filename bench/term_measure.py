#!/usr/bin/env python3
"""What korvalen costs on a real terminal, next to a bare ncurses program.

    python3 bench/term_measure.py [BUILD_DIR] [--rounds N] [--cpu C]
                                  [--korvalen PATH] [--bare PATH]

BUILD_DIR (default: build) holds korvalen and bare_ncurses, as the normal
build leaves them (--korvalen and --bare measure other binaries). Both
programs run in an 80x25 pseudo-terminal with TERM=xterm-256color and
LANG=C.UTF-8, interleaved, for N rounds (default 30, at least 20); the table
shows medians. Python standard library only.

The script and both programs run on one CPU (the least busy one when the
script starts, or --cpu): a key's latency is then the programs' own work and
the switches between the processes, not how long an idle CPU of a shared
virtual machine takes to wake up, which otherwise swamps it.

Each round runs four sessions, korvalen's and the bare program's in turns
(which goes first alternates from round to round):

  start   the program starts, shows screen j, gets Esc and ends. The bare
          program draws screen j from its own copy of the text.
  tour    korvalen is taken over every screen: a refused key on j twice, z,
          help page 1 and back, a, b, F7 back to a and "3" to b three times,
          digits and Tabs on b, then c, d, e and F7 from e to d. The bare
          program is given the screens korvalen showed (captured once before
          the rounds) and shows the next one on each key, writing only the
          rows that differ, so both draw the same screens in the same order
          and ncurses sees the same changes.

Everything the programs write goes to a small terminal emulator here, which is
how the script knows what is on the screen; an escape sequence it does not
know stops the run instead of being guessed at. The emulator catches up only
when the program has been silent for 2 ms, so it never delays the reading.

Definitions:

  start-up        from just before the program is spawned to the moment the
                  emulated terminal shows every cell of screen j and the cursor
                  on its answer field (row 11, column 65). Both programs write
                  nothing after that until a key comes, which is checked. Its
                  CPU is the process's CPU time (/proc/PID/schedstat) then.
  bytes           everything written from the key (for screen j: from the
                  start) until the screen is complete and then 40 ms pass
                  without output. Bytes per visible character divides by the
                  non-blank cells of the finished screen.
  key latency     from writing the key to the pty to the last byte of the
                  program's answer (same end as for bytes), over every key of
                  that kind in every round.
  peak memory     VmHWM of /proc/PID/status, read while the program waits for
                  its last key.
  CPU             utime + stime of the finished session (wait4).
  pause CPU       the refused key on screen j blanks the error line and waits
                  2 ticks (55 to 110 ms) before the message. The process's CPU
                  time from its first output (the pause starts) to when it
                  waits for the next key (so drawing the message counts too),
                  over the time from the last output before the pause to the
                  first after it.

The checks of "only what changes goes out": a digit typed into a field sends
that digit and at most one cursor move; blanking an error line prints no
character on a cell that stays the same and changes nothing outside the error
line's rows.

Exit status: 0 when every target and check is met, 1 when one is missed,
2 when the measurement itself failed.
"""

import argparse
import codecs
import fcntl
import os
import platform
import select
import statistics
import struct
import sys
import termios
import time

ROWS, COLS = 25, 80
QUIET = 0.040          # output idle this long after the screen is complete
READ_GAP = 0.002       # silence after which the emulator catches up
STEP_TIMEOUT = 5.0
CALIBRATION_QUIET = 0.400  # longer than any pause of the program

ENV = {
    "TERM": "xterm-256color",
    "LANG": "C.UTF-8",
    "PATH": "/usr/local/bin:/usr/bin:/bin",
    "HOME": os.environ.get("HOME", "/"),
}

# Screen j as the bare program draws it and korvalen must show it.
SCREEN_J = {
    1: "kor@korvalen.test                  korvalen 16                  free to copy/use",
    2: "esc-exit",
    8: " " * 15 + "i will record on a ...",
    10: " " * 17 + "1 -- vcr (videocasette recorder)",
    11: " " * 17 + "3 -- other device (dvd, cd, reel-to-reel, etc.)",
}
SCREEN_J_CURSOR = (10, 64)  # from 0

F1, F7, ESC = b"\x1bOP", b"\x1b[18~", b"\x1b"

# The tour: (key, label, what the screen must show afterwards).
SCREEN_A, SCREEN_B = "enter number (0-9):", "at the SHORTER speed"
TOUR = [
    (b"x", "refused key on j (pause)", "tape:  enter 1, 3, or esc"),
    (b"x", "refused key on j again", "tape:  enter 1, 3, or esc"),
    (b"1", "screen z", "2 -- user will pick recording speeds"),
    (F1, "help page 1", "HELP SCREEN"),
    (ESC, "back to z", "2 -- user will pick recording speeds"),
    (b"2", "screen a", SCREEN_A),
    (b"3", "screen b", SCREEN_B),
]
# F7 back to a and "3" forward to b again, for more samples of F7.
TOUR += [(F7, "F7 on b (to a)", SCREEN_A), (b"3", "3 on a (to b)", SCREEN_B)] * 3
TOUR += [(b"1", "digit on b", None), (b"\t", "Tab on b", None), (b"4", "digit on b", None),
         (b"0", "digit on b", None)]
# Between the two fields and back, each digit changing its cell; this ends
# with the fields as they were (1 hour, 40 minutes) and the cursor where it was.
TOUR += [(b"\t", "Tab on b", None), (b"2", "digit on b", None), (b"\t", "Tab on b", None),
         (b"5", "digit on b", None), (b"\t", "Tab on b", None), (b"1", "digit on b", None),
         (b"\t", "Tab on b", None), (b"4", "digit on b", None)] * 2
TOUR += [
    (b"\r", "screen c", "SHORTER speed maximum recording time =  1:40"),
    (b"4", "digit on c", None),
    (b"\t", "Tab on c", None),
    (b"1", "digit on c", None),
    (b"0", "digit on c", None),
    (b"\r", "screen d", "the total run time of the program"),
    (b"2", "digit on d", None),
    (b"\t", "Tab on d", None),
    (b"4", "digit on d", None),
    (b"5", "digit on d", None),
    (b"\r", "screen e", "program total recording time =  2:45"),
    (F7, "F7 on e (to d)", "the total run time of the program"),
]
LATENCY_STEPS = ("digit on b", "Tab on b", "F7 on b (to a)", "F7 on e (to d)")
SCREEN_STEPS = {"screen z": "z", "help page 1": "help page 1", "screen a": "a", "screen b": "b",
                "screen c": "c", "screen d": "d", "screen e": "e"}
PAUSE_STEP = 0       # index into TOUR
BLANK_STEP = 1       # the error line holds the message: blanking it changes cells
ERROR_ROWS = (12, 13)  # rows the error line's 160 blanks cover, from 0


class MeasureError(Exception):
    pass


# --------------------------------------------------------------------------
# Terminal emulator: the xterm subset ncurses uses for xterm-256color.

class Op:
    __slots__ = ("kind", "cells")

    def __init__(self, kind, cells=()):
        self.kind = kind      # print, move, erase, mode
        self.cells = cells    # (row, col, old, new) of the cells it changed or printed


class Emulator:
    def __init__(self):
        self.alt = False
        self.main = self._blank()
        self.grid = self.main
        self.row = self.col = 0
        self.wrap_pending = False
        self.top, self.bottom = 0, ROWS - 1
        self.saved = (0, 0)
        self.state = "ground"
        self.buf = ""
        self.decoder = codecs.getincrementaldecoder("utf-8")()
        self.ops = []

    @staticmethod
    def _blank():
        return [[" "] * COLS for _ in range(ROWS)]

    def rows(self):
        return ["".join(r) for r in self.grid]

    def snapshot(self):
        return (tuple(self.rows()), (self.row, self.col))

    def visible(self):
        return sum(1 for r in self.grid for ch in r if ch != " ")

    def feed(self, data):
        """Takes bytes; returns the operations they amounted to."""
        self.ops = []
        for ch in self.decoder.decode(data):
            self._char(ch)
        return self.ops

    # -- helpers
    def _move(self, row, col):
        self.row = min(max(row, 0), ROWS - 1)
        self.col = min(max(col, 0), COLS - 1)
        self.wrap_pending = False
        self.ops.append(Op("move"))

    def _set(self, r, c, ch, changed):
        old = self.grid[r][c]
        if old != ch:
            self.grid[r][c] = ch
        changed.append((r, c, old, ch))

    def _erase(self, cells):
        changed = []
        for r, c in cells:
            if self.grid[r][c] != " ":
                self._set(r, c, " ", changed)
        self.ops.append(Op("erase", tuple(changed)))

    def _scroll_up(self, n=1):
        for _ in range(n):
            del self.grid[self.top]
            self.grid.insert(self.bottom, [" "] * COLS)
        self.ops.append(Op("erase", (("scroll",),)))

    def _scroll_down(self, n=1):
        for _ in range(n):
            del self.grid[self.bottom]
            self.grid.insert(self.top, [" "] * COLS)
        self.ops.append(Op("erase", (("scroll",),)))

    def _line_feed(self):
        self.wrap_pending = False
        if self.row == self.bottom:
            self._scroll_up()
        elif self.row < ROWS - 1:
            self.row += 1
        self.ops.append(Op("move"))

    def _print(self, ch):
        if self.wrap_pending:
            self.col = 0
            self.wrap_pending = False
            self._line_feed()
        changed = []
        self._set(self.row, self.col, ch, changed)
        self.ops.append(Op("print", tuple(changed)))
        if self.col == COLS - 1:
            self.wrap_pending = True
        else:
            self.col += 1

    # -- parser
    def _char(self, ch):
        o = ord(ch)
        if self.state == "ground":
            if o == 0x1B:
                self.state, self.buf = "esc", ""
            elif o == 0x0D:
                self._move(self.row, 0)
            elif o in (0x0A, 0x0B, 0x0C):
                self._line_feed()
            elif o == 0x08:
                self._move(self.row, self.col - 1)
            elif o == 0x09:
                self._move(self.row, min(COLS - 1, (self.col // 8 + 1) * 8))
            elif o == 0x07:
                self.ops.append(Op("mode"))
            elif o < 0x20 or o == 0x7F:
                raise MeasureError("control character %#x the emulator does not know" % o)
            else:
                self._print(ch)
        elif self.state == "esc":
            if ch == "[":
                self.state, self.buf = "csi", ""
            elif ch in "()*+":
                self.state = "charset"
            elif ch in "=>":
                self.state = "ground"
                self.ops.append(Op("mode"))
            elif ch == "7":
                self.saved = (self.row, self.col)
                self.state = "ground"
            elif ch == "8":
                self.state = "ground"
                self._move(*self.saved)
            elif ch == "M":
                self.state = "ground"
                if self.row == self.top:
                    self._scroll_down()
                else:
                    self._move(self.row - 1, self.col)
            else:
                raise MeasureError("escape sequence ESC %r the emulator does not know" % ch)
        elif self.state == "charset":
            self.state = "ground"
            self.ops.append(Op("mode"))
        elif self.state == "csi":
            if 0x40 <= o <= 0x7E:
                self.state = "ground"
                self._csi(self.buf, ch)
            else:
                self.buf += ch

    def _csi(self, params, final):
        private = params[:1] if params[:1] in ("?", ">", "!", "=") else ""
        body = params[len(private):]
        try:
            nums = [int(p) if p else None for p in body.split(";")] if body else []
        except ValueError:
            raise MeasureError("CSI %r%s the emulator does not know" % (params, final))

        def arg(i, default):
            return nums[i] if i < len(nums) and nums[i] is not None else default

        if private:
            if final in "hl" and private == "?":
                modes = [n for n in nums if n is not None]
                if 1049 in modes:
                    if final == "h" and not self.alt:
                        self.saved_main_cursor = (self.row, self.col)
                        self.alt, self.grid = True, self._blank()
                    elif final == "l" and self.alt:
                        self.alt, self.grid = False, self.main
                self.ops.append(Op("mode"))
                return
            if final == "p" and private == "!":  # soft reset
                self.ops.append(Op("mode"))
                return
            raise MeasureError("CSI %r%s the emulator does not know" % (params, final))
        n = arg(0, 1)
        if final in "Hf":
            self._move(arg(0, 1) - 1, arg(1, 1) - 1)
        elif final == "d":
            self._move(n - 1, self.col)
        elif final in "G`":
            self._move(self.row, n - 1)
        elif final == "A":
            self._move(max(self.row - n, 0), self.col)
        elif final == "B":
            self._move(self.row + n, self.col)
        elif final in "Ca":
            self._move(self.row, self.col + n)
        elif final == "D":
            self._move(self.row, self.col - n)
        elif final == "J":
            mode = arg(0, 0)
            here = self.row * COLS + self.col
            cells = [(i // COLS, i % COLS) for i in range(ROWS * COLS)
                     if (mode == 0 and i >= here) or (mode == 1 and i <= here) or mode in (2, 3)]
            self._erase(cells)
        elif final == "K":
            mode = arg(0, 0)
            cols = range(self.col, COLS) if mode == 0 else range(0, self.col + 1) if mode == 1 else range(COLS)
            self._erase([(self.row, c) for c in cols])
        elif final == "X":
            self._erase([(self.row, c) for c in range(self.col, min(COLS, self.col + n))])
        elif final == "P":
            line = self.grid[self.row]
            before = line[:]
            del line[self.col:self.col + n]
            line.extend([" "] * (COLS - len(line)))
            changed = tuple((self.row, c, before[c], line[c]) for c in range(COLS) if before[c] != line[c])
            self.ops.append(Op("erase", changed))
        elif final == "@":
            line = self.grid[self.row]
            before = line[:]
            for _ in range(n):
                line.insert(self.col, " ")
            del line[COLS:]
            changed = tuple((self.row, c, before[c], line[c]) for c in range(COLS) if before[c] != line[c])
            self.ops.append(Op("erase", changed))
        elif final == "b":  # repeat the last printed character
            last = self.grid[self.row][self.col - 1] if self.col > 0 else " "
            for _ in range(n):
                self._print(last)
        elif final in "LM":
            if self.top <= self.row <= self.bottom:
                saved_top = self.top
                self.top = self.row
                (self._scroll_down if final == "L" else self._scroll_up)(n)
                self.top = saved_top
        elif final in "ST":
            (self._scroll_up if final == "S" else self._scroll_down)(n)
        elif final == "r":
            self.top, self.bottom = arg(0, 1) - 1, arg(1, ROWS) - 1
            self._move(0, 0)
        elif final in "mthl":
            self.ops.append(Op("mode"))
        else:
            raise MeasureError("CSI %r%s the emulator does not know" % (params, final))


# --------------------------------------------------------------------------
# Running a program in a pseudo-terminal.

def schedstat_ns(pid):
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def vm_hwm_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise MeasureError("no VmHWM for %d" % pid)


class Chunk:
    __slots__ = ("t", "data")

    def __init__(self, t, data):
        self.t, self.data = t, data


class Session:
    def __init__(self, argv):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.emu = Emulator()
        self.t_spawn = time.perf_counter()
        self.pid = os.posix_spawn(argv[0], argv, ENV, setsid=True, file_actions=[
            (os.POSIX_SPAWN_DUP2, slave, 0), (os.POSIX_SPAWN_DUP2, slave, 1),
            (os.POSIX_SPAWN_DUP2, slave, 2), (os.POSIX_SPAWN_CLOSE, slave),
            (os.POSIX_SPAWN_CLOSE, self.master)])
        os.close(slave)
        self.eof = False
        self.rusage = None
        self.status = None
        self.cpu_first = None

    def _read(self, timeout):
        """One chunk of output, or None when none came within timeout."""
        if self.eof:
            return None
        r, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not r:
            return None
        try:
            data = os.read(self.master, 65536)
        except OSError:
            data = b""
        t = time.perf_counter()
        if not data:
            self.eof = True
            return None
        return Chunk(t, data)

    def step(self, key, until, quiet=QUIET, cpu_at_first=False):
        """Writes key (None: nothing) and takes output until the emulated screen
        equals until (None: until output stops for quiet) and then quiet passes
        without output. Returns (t_key, chunks, ops, index of the chunk that
        completed the screen). The emulator is fed only once the program has
        been silent for READ_GAP, so its work never delays reading the output.
        With cpu_at_first, the program's CPU time is read when its first output
        comes (self.cpu_first)."""
        t_key = time.perf_counter()
        if key is not None:
            os.write(self.master, key)
        chunks, ops, pending = [], [], []
        self.cpu_first = None
        deadline = t_key + STEP_TIMEOUT
        done = until is None
        done_at = None
        # A key that leaves the screen as it was (a refused key whose message is
        # already there) is complete once the screen has changed and come back,
        # or when the program stays silent.
        unchanged = until is not None and self.emu.snapshot() == until
        left = False
        while True:
            now = time.perf_counter()
            if now > deadline:
                raise MeasureError("no complete screen within %.0f s; screen:\n%s"
                                   % (STEP_TIMEOUT, "\n".join(self.emu.rows())))
            if pending:
                wait = READ_GAP
            elif done:
                wait = quiet
            elif unchanged and not left:
                wait = CALIBRATION_QUIET
            else:
                wait = deadline - now
            c = self._read(wait)
            if c is not None:
                if cpu_at_first and not chunks:
                    self.cpu_first = schedstat_ns(self.pid)
                chunks.append(c)
                pending.append(c)
                continue
            if pending:
                first = len(chunks) - len(pending)
                for i, ch in enumerate(pending):
                    ops.extend(self.emu.feed(ch.data))
                    if not done:
                        snap = self.emu.snapshot()
                        if unchanged and snap != until:
                            left = True
                        if snap == until and (left or not unchanged):
                            done, done_at = True, first + i
                pending = []
                continue
            if done or self.eof:
                break
            if unchanged and not left:
                done = True
                break
        if not done:
            raise MeasureError("the program stopped writing before the screen was complete")
        return t_key, chunks, ops, done_at

    def finish(self, key):
        """Sends the last key and collects the exit and its resource use."""
        os.write(self.master, key)
        deadline = time.perf_counter() + STEP_TIMEOUT
        while not self.eof and time.perf_counter() < deadline:
            c = self._read(0.05)
            if c is not None:
                self.emu.feed(c.data)
            pid, status, ru = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status, self.rusage = status, ru
                break
        if self.rusage is None:
            pid, status, ru = os.wait4(self.pid, 0)
            self.status, self.rusage = status, ru
        os.close(self.master)
        if not os.WIFEXITED(self.status) or os.WEXITSTATUS(self.status) != 0:
            raise MeasureError("the program ended with status %r" % self.status)
        return self.rusage.ru_utime + self.rusage.ru_stime

    def kill(self):
        try:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        try:
            os.close(self.master)
        except OSError:
            pass


def nbytes(chunks):
    return sum(len(c.data) for c in chunks)


def expected_j():
    e = Emulator()
    for r in range(ROWS):
        text = SCREEN_J.get(r + 1, "")
        for c, ch in enumerate(text.ljust(COLS)):
            e.grid[r][c] = ch
    e.row, e.col = SCREEN_J_CURSOR
    return e.snapshot()


def run_start(argv):
    """start: spawn, screen j, Esc. Returns the figures of the session."""
    s = Session(argv)
    try:
        _, chunks, _, done_at = s.step(None, expected_j())
        # The program now waits for a key: its CPU time is what the start took.
        startup_cpu = schedstat_ns(s.pid)
        visible = s.emu.visible()
        hwm = vm_hwm_kb(s.pid)
        cpu = s.finish(ESC)
    except BaseException:
        s.kill()
        raise
    return {"startup": chunks[done_at].t - s.t_spawn, "startup_cpu": startup_cpu / 1e9,
            "trailing": done_at < len(chunks) - 1,
            "bytes_j": nbytes(chunks), "visible_j": visible, "hwm": hwm, "cpu": cpu}


def calibrate(korvalen):
    """One korvalen tour with quiet-based ends: the screens each key leads to."""
    s = Session([korvalen])
    try:
        s.step(None, None, quiet=CALIBRATION_QUIET)
        if s.emu.snapshot() != expected_j():
            raise MeasureError("korvalen's first screen is not screen j as this script knows it:\n"
                               + "\n".join(s.emu.rows()))
        shots = []
        for key, label, marker in TOUR:
            s.step(key, None, quiet=CALIBRATION_QUIET)
            snap = s.emu.snapshot()
            if marker is not None and not any(marker in r for r in snap[0]):
                raise MeasureError("after %s the screen does not show %r:\n%s"
                                   % (label, marker, "\n".join(snap[0])))
            shots.append(snap)
        s.finish(ESC)
    except BaseException:
        s.kill()
        raise
    return shots


def write_screens(shots, path):
    with open(path, "w", encoding="utf-8") as f:
        for rows, (r, c) in shots:
            f.write("@ %d %d\n" % (r, c))
            for line in rows:
                f.write(line.rstrip() + "\n")


def run_tour(argv, shots):
    """tour: every key of TOUR; returns per-step figures."""
    s = Session(argv)
    out = {"steps": []}
    try:
        s.step(None, expected_j())
        for i, (key, label, _) in enumerate(TOUR):
            t_key, chunks, ops, _ = s.step(key, shots[i], cpu_at_first=i == PAUSE_STEP)
            # After the step the program waits for the next key.
            cpu = (s.cpu_first, schedstat_ns(s.pid)) if i == PAUSE_STEP else None
            out["steps"].append({"label": label, "key": key, "latency": chunks[-1].t - t_key if chunks else 0.0,
                                 "bytes": nbytes(chunks), "visible": s.emu.visible(), "chunks": chunks,
                                 "ops": ops, "cpu": cpu})
        out["hwm"] = vm_hwm_kb(s.pid)
        out["cpu"] = s.finish(ESC)
    except BaseException:
        s.kill()
        raise
    return out


def split_at_pause(chunks, gap=0.030):
    """The chunks before the first silence of at least gap, and the rest."""
    for i in range(1, len(chunks)):
        if chunks[i].t - chunks[i - 1].t >= gap:
            return chunks[:i], chunks[i:]
    return chunks, []


def pause_figures(step):
    before, after = split_at_pause(step["chunks"])
    if not after or step["cpu"] is None or None in step["cpu"]:
        return None
    # The pause: from the output that starts it to the message after it. The
    # CPU is counted from the first output to the moment the program waits for
    # the next key, so it includes drawing the message.
    length = after[0].t - before[-1].t
    cpu_first, cpu_end = step["cpu"]
    return {"length": length, "cpu_pct": 100.0 * (cpu_end - cpu_first) / 1e9 / length}


def check_digit(step):
    """A digit sends the digit and at most one cursor move."""
    ops = step["ops"]
    prints = [o for o in ops if o.kind == "print"]
    moves = [o for o in ops if o.kind == "move"]
    others = [o for o in ops if o.kind not in ("print", "move")]
    digit = step["key"].decode()
    ok = (len(prints) == 1 and prints[0].cells[0][3] == digit and len(moves) <= 1 and not others)
    return ok, "%r" % b"".join(c.data for c in step["chunks"])


def check_blank(step, shot_before):
    """Blanking the error line: only the cells that change."""
    before, _ = split_at_pause(step["chunks"])
    e = Emulator()
    e.grid = [list(r) for r in shot_before[0]]
    e.row, e.col = shot_before[1]
    ops = e.feed(b"".join(c.data for c in before))
    old_rows = shot_before[0]
    should_change = {(r, c) for r in ERROR_ROWS for c in range(COLS) if old_rows[r][c] != " "}
    changed, wasted, outside = set(), 0, 0
    for o in ops:
        for cell in o.cells:
            if cell[0] == "scroll":
                outside += 1
                continue
            r, c, old, new = cell
            if o.kind == "print" and old == new:
                wasted += 1
            if old != new:
                changed.add((r, c))
                if r not in ERROR_ROWS:
                    outside += 1
    ok = wasted == 0 and outside == 0 and changed == should_change
    data = b"".join(c.data for c in before)
    return ok, "%d cells blanked, %d bytes: %r" % (len(changed), len(data), data)


def least_busy_cpu():
    """The CPU, of those this process may use, idle the most over a moment."""
    def idle_times():
        out = {}
        with open("/proc/stat") as f:
            for line in f:
                parts = line.split()
                if parts[0].startswith("cpu") and parts[0] != "cpu":
                    out[int(parts[0][3:])] = int(parts[4]) + int(parts[5])
        return out
    allowed = os.sched_getaffinity(0)
    before = idle_times()
    time.sleep(0.5)
    after = idle_times()
    return max(sorted(allowed), key=lambda c: after.get(c, 0) - before.get(c, 0))


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build_dir", nargs="?", default="build")
    ap.add_argument("--rounds", type=int, default=30)
    ap.add_argument("--korvalen", help="korvalen binary to measure instead of BUILD_DIR/korvalen")
    ap.add_argument("--bare", help="bare program instead of BUILD_DIR/bare_ncurses")
    ap.add_argument("--cpu", type=int, help="CPU to run on (default: the least busy one)")
    args = ap.parse_args()
    # The script and both programs share one CPU: a key's latency is then the
    # programs' own work and the switches between the processes, not how long
    # an idle CPU of a shared machine takes to wake up.
    cpu = args.cpu if args.cpu is not None else least_busy_cpu()
    os.sched_setaffinity(0, {cpu})
    korvalen = os.path.abspath(args.korvalen or os.path.join(args.build_dir, "korvalen"))
    bare = os.path.abspath(args.bare or os.path.join(args.build_dir, "bare_ncurses"))
    for p in (korvalen, bare):
        if not os.access(p, os.X_OK):
            sys.exit("term_measure: %s is missing; build first (cmake --build %s)" % (p, args.build_dir))
    if args.rounds < 20:
        print("note: fewer than 20 rounds; the medians are rough", file=sys.stderr)

    shots = calibrate(korvalen)
    screens_file = os.path.join(os.environ.get("TMPDIR", "/tmp"), "korvalen-screens-%d.txt" % os.getpid())
    write_screens(shots, screens_file)
    programs = {"korvalen": [korvalen], "bare": [bare, screens_file]}
    starts = {"korvalen": [], "bare": []}
    tours = {"korvalen": [], "bare": []}
    try:
        # A first, unrecorded pass warms the page cache for both.
        run_start([korvalen]), run_start([bare])
        for rnd in range(args.rounds):
            order = ["korvalen", "bare"] if rnd % 2 == 0 else ["bare", "korvalen"]
            for name in order:
                starts[name].append(run_start(programs[name][:1]))
            for name in order:
                tours[name].append(run_tour(programs[name], shots))
    finally:
        os.unlink(screens_file)

    results = []  # (group, name, korvalen, bare, ratio, target, ok)
    failures = []

    def row(group, name, k, b, unit, target=None, fmt="%.3f", ratio=True):
        r = k / b if ratio and b else None
        ok = None if target is None else (r <= target if ratio else k <= target)
        results.append((group, name, fmt % k + unit, (fmt % b + unit) if b is not None else "",
                        "%.3f" % r if r is not None else "", ("<= %g" % target) if target else "", ok))
        if ok is False:
            failures.append(name)

    ms = 1000.0
    row("start-up", "start to screen j complete", median([x["startup"] for x in starts["korvalen"]]) * ms,
        median([x["startup"] for x in starts["bare"]]) * ms, " ms", 1.15)

    row("start-up", "CPU used until screen j is complete", median([x["startup_cpu"] for x in starts["korvalen"]]) * ms,
        median([x["startup_cpu"] for x in starts["bare"]]) * ms, " ms")

    # Bytes: screen j from the start sessions, the others from the tours.
    vis_j = starts["korvalen"][0]["visible_j"]
    kb = median([x["bytes_j"] for x in starts["korvalen"]])
    bb = median([x["bytes_j"] for x in starts["bare"]])
    bytes_rows = [("j", vis_j, kb, bb)]
    for i, (_, label, _) in enumerate(TOUR):
        if label in SCREEN_STEPS:
            vis = tours["korvalen"][0]["steps"][i]["visible"]
            bytes_rows.append((SCREEN_STEPS[label], vis,
                               median([t["steps"][i]["bytes"] for t in tours["korvalen"]]),
                               median([t["steps"][i]["bytes"] for t in tours["bare"]])))
    for scr, vis, k, b in bytes_rows:
        row("bytes", "screen %s: bytes / visible (%d visible, %d vs %d bytes)" % (scr, vis, k, b),
            k / vis, b / vis, "", 1.2)

    def latencies(name, label):
        return [t["steps"][i]["latency"] for t in tours[name] for i, (_, l, _) in enumerate(TOUR) if l == label]

    for label in LATENCY_STEPS:
        k, b = latencies("korvalen", label), latencies("bare", label)
        row("key latency", "%s (%d keys)" % (label, len(k)), median(k) * ms, median(b) * ms, " ms", 1.1)

    row("memory", "peak resident (start session)", median([x["hwm"] for x in starts["korvalen"]]),
        median([x["hwm"] for x in starts["bare"]]), " kB", 1.2, fmt="%.0f")
    row("memory", "peak resident (tour session)", median([t["hwm"] for t in tours["korvalen"]]),
        median([t["hwm"] for t in tours["bare"]]), " kB", 1.2, fmt="%.0f")
    row("cpu", "utime+stime, start session", median([x["cpu"] for x in starts["korvalen"]]) * ms,
        median([x["cpu"] for x in starts["bare"]]) * ms, " ms")
    row("cpu", "utime+stime, tour session", median([t["cpu"] for t in tours["korvalen"]]) * ms,
        median([t["cpu"] for t in tours["bare"]]) * ms, " ms")

    pauses = [p for p in (pause_figures(t["steps"][PAUSE_STEP]) for t in tours["korvalen"]) if p]
    if len(pauses) < len(tours["korvalen"]):
        raise MeasureError("the error-line pause could not be measured in %d tours"
                           % (len(tours["korvalen"]) - len(pauses)))
    row("pause", "CPU during the error-line pause (%% of %.0f ms)" % (median([p["length"] for p in pauses]) * ms),
        median([p["cpu_pct"] for p in pauses]), None, " %", 5, fmt="%.2f", ratio=False)

    checks = []
    t0 = tours["korvalen"][0]
    for scr in "bcd":
        label = "digit on " + scr
        results_d = [check_digit(t0["steps"][i]) for i, (_, l, _) in enumerate(TOUR) if l == label]
        bad = [d for ok, d in results_d if not ok]
        sent = sorted({d for _, d in results_d})
        checks.append(("each of %d digits on screen %s sends the digit and at most a cursor move"
                       % (len(results_d), scr), not bad, "sent: " + ", ".join(bad or sent)))
    ok, detail = check_blank(t0["steps"][BLANK_STEP], shots[BLANK_STEP - 1])
    checks.append(("blanking the error line sends only the cells that change", ok, detail))
    trailing = [x for x in starts["korvalen"] + starts["bare"] if x["trailing"]]
    checks.append(("nothing is written after screen j is complete, until a key", not trailing,
                   "%d of %d sessions wrote more" % (len(trailing), 2 * len(starts["korvalen"]))))
    same = all(t["steps"][i]["bytes"] == t0["steps"][i]["bytes"] for t in tours["korvalen"]
               for i in range(len(TOUR)) if TOUR[i][1] in SCREEN_STEPS)
    checks.append(("korvalen sends the same bytes for each screen in every round", same, ""))
    for name, ok, _ in checks:
        if not ok:
            failures.append(name)

    # The table.
    print("korvalen terminal costs against a bare ncurses program")
    print("%s, %s, Python %s, load average %s" % (platform.node() or "host", platform.release(),
                                                 platform.python_version(),
                                                 " ".join("%.2f" % x for x in os.getloadavg())))
    print("pty %dx%d, TERM=%s, LANG=%s, %d rounds, medians, all on CPU %d"
          % (COLS, ROWS, ENV["TERM"], ENV["LANG"], args.rounds, cpu))
    print("korvalen: %s\nbare:     %s" % (korvalen, bare))
    print()
    w = max(len(r[1]) for r in results)
    head = "%-12s %-*s %14s %14s %8s %8s  %s" % ("", w, "measure", "korvalen", "bare", "ratio", "target", "")
    print(head)
    print("-" * len(head))
    for group, name, k, b, r, target, ok in results:
        mark = "" if ok is None else ("met" if ok else "MISSED")
        print("%-12s %-*s %14s %14s %8s %8s  %s" % (group, w, name, k, b, r, target, mark))
    print()
    print("checks: only what changes goes out")
    for name, ok, detail in checks:
        print("  [%s] %s%s" % ("ok" if ok else "FAILED", name, ("\n        " + detail) if detail else ""))
    print()
    if failures:
        print("missed: " + "; ".join(failures))
        return 1
    print("every target and check met")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except MeasureError as e:
        print("term_measure: %s" % e, file=sys.stderr)
        sys.exit(2)
