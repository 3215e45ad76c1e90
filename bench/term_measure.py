#!/usr/bin/env python3
"""What korvalen costs on a real terminal, next to a bare ncurses program.

    python3 bench/term_measure.py [BUILD_DIR] [--rounds N] [--starts K] [--cpu C] [--no-build]
                                  [--dynamic-dir DIR] [--korvalen PATH]
                                  [--korvalen-dynamic PATH] [--bare PATH]
                                  [--floor PATH] [--against PATH]

First it builds (unless --no-build): korvalen, bare_ncurses and replay_floor in BUILD_DIR
(default: build; configured as the normal build when it is new), and korvalen
with the C++ runtime as shared libraries in DIR (default: BUILD_DIR-dynamic),
configured with -DKORVALEN_STATIC_RUNTIME=OFF when CMakeLists.txt has that
option, else linked by CMake's own link command for it less
-static-libstdc++ and -static-libgcc. readelf checks which is which.

All programs run in an 80x25 pseudo-terminal with TERM=xterm-256color and
LANG=C.UTF-8, interleaved, for N rounds (default 20; fewer than 15 is
rough). Python standard library only, and strace for the writes (the table
says so when strace is missing).

The script and the programs run on one CPU (the least busy one when the
script starts, or --cpu): a key's latency is then the programs' own work and
the switches between the processes, not how long an idle CPU of a shared
virtual machine takes to wake up, which otherwise swamps it.

Each round runs, in an order that turns from round to round:

  start   korvalen (runtime linked in), korvalen (runtime shared) and the bare
          program each start, show screen j, get Esc and end; --starts K
          times each (default 3), in turns, and the round takes the median
          of each program's K. The bare program draws screen j from its own
          copy of the text.
  tour    korvalen is taken over every screen: a refused key on j twice, z,
          help page 1 and back, a, b, F7 back to a and "3" to b three times,
          digits and Tabs on b, then c, d, e and F7 from e to d. The bare
          program is given every update korvalen showed (captured once before
          the rounds, the error line's blanking and its message as two) and
          shows the next one on each key, or after the pause for the message,
          writing only the rows that differ, so both draw the same updates in
          the same order and ncurses sees the same changes.

The floor, replay_floor, runs both sessions too, in the same turns: it writes
korvalen's own bytes (captured with the screens) back one update at a time,
with no terminal library, so its figures are what the process, the
pseudo-terminal and the bytes cost, under korvalen and the bare program
alike. Its rows say FLOOR.

After the rounds one tour of korvalen and one of the bare program run under
strace -f (write and its kin), to count the writes of each update.

Then keys typed ahead, for each korvalen: the 56 keys of SCRIPT56 in one
write on screen j, and on screen j an x and, during the pause of a second x,
20 keys in one write (DURING_PAUSE); each time the screen once the output has
stopped is held against the screen the same keys give written one at a time
(each once the output for the one before has stopped for longer than a
pause).

--against PATH: a second korvalen (C++ runtime linked in), say an older
commit's build, that takes part in every round in turn with the others: its
start sessions and tours, its tour under strace and its keys typed ahead,
each held against the bare program's of the same round as korvalen's are.
Its figures stand to the right of korvalen's, against the same targets
(marked "met" or "missed"), but only korvalen's count for the exit status.
It must show the same screens in the same updates as korvalen (checked when
calibrating), since the bare program and the floor show korvalen's. With
--no-build every binary must exist: BUILD_DIR/korvalen, bare_ncurses and
replay_floor, and DYNAMIC_DIR/korvalen, or the paths given for them.

Everything the programs write goes to a small terminal emulator here, which is
how the script knows what is on the screen; an escape sequence it does not
know stops the run instead of being guessed at. The emulator catches up only
when the program has been silent for 2 ms, so it never delays the reading.

Definitions:

  ratio           for each round korvalen's figure over the bare program's of
                  the same round; the table shows the median of these ratios
                  and their spread: quartiles and (min..max).
  start-up        from just before the program is spawned to the moment the
                  emulated terminal shows every cell of screen j and the cursor
                  on its answer field (row 11, column 65). The programs write
                  nothing after that until a key comes, which is checked. Its
                  CPU is the process's CPU time (/proc/PID/schedstat) then.
  update          what one key makes the program write; a key whose output
                  pauses for 30 ms or more (the refused key: blanking, pause,
                  message) makes one update per part.
  bytes           everything written for an update: from the key (for screen
                  j: from the start) until the screen is complete and then 40
                  ms pass without output. Updates of the same kind (every digit
                  on b) are summed.
  writes          write, writev, pwrite calls to the terminal (whichever
                  descriptor: strace -y names it a terminal device) that the
                  update's bytes came in (a call belongs to the update its
                  first byte is in); "exit" is what Esc leaves the terminal
                  with.
  key latency     from writing the key to the pty to the last byte of the
                  program's answer (same end as for bytes); per round the
                  median over the keys of that kind. Held against the bare
                  program's echo of a digit on b in the same round, and shown
                  against the bare program's same change.
  memory          at screen j of the start sessions: VmHWM of /proc/PID/status
                  (peak resident), and Rss, Private_Clean + Private_Dirty and
                  Private_Dirty of /proc/PID/smaps_rollup; and VmHWM once the
                  tour is over. Private_Clean counts the pages of a library
                  that no other process maps at the time, so it moves with
                  what else runs; Private_Dirty is the process's own.
  CPU             utime + stime of the finished session (wait4).
  keys typed ahead
                  "screen as the 56 typed one at a time": after SCRIPT56 in one
                  write the emulated screen (every cell and the cursor) is the
                  one the keys give written one at a time; else whether it is
                  the one the last 15 alone give. "pauses": silences of 30 ms
                  or more in the output of the one write (a refused key
                  pauses). "during a pause": the screen after DURING_PAUSE is
                  the one x, x and its last 15 keys give, and not the one x, x
                  and all 20 give.
  pause CPU       the refused key on screen j blanks the error line and waits
                  2 ticks (55 to 110 ms) before the message. The process's CPU
                  time from its first output (the pause starts) to when it
                  waits for the next key (so drawing the message counts too),
                  over the time from the last output before the pause to the
                  first after it.

The checks of "only what changes goes out": a digit typed into a field sends
that digit and at most one cursor move; blanking an error line prints no
character on a cell that stays the same and changes nothing outside the error
line's rows; each program sends the same bytes for an update in every round.

Exit status: 0 when every target and check is met, 1 when one is missed,
2 when the measurement itself failed.
"""

import argparse
import codecs
import fcntl
import os
import platform
import re
import select
import shlex
import shutil
import statistics
import struct
import subprocess
import sys
import termios
import time

ROWS, COLS = 25, 80
QUIET = 0.040          # output idle this long after the screen is complete
READ_GAP = 0.002       # silence after which the emulator catches up
STEP_TIMEOUT = 5.0
CALIBRATION_QUIET = 0.400  # longer than any pause of the program
PAUSE_GAP = 0.030      # a silence this long inside one key's output ends an update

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
LATENCY_STEPS = ("digit on b", "Tab on b", "F7 on b (to a)", "3 on a (to b)", "F7 on e (to d)")
# 56 keys that all act, from screen j to the results (screen e): z, a, b;
# F7 back to a and 3 forward to b five times; the two fields of b typed and
# changed (1:40); c (4:10); d (2:45) and e; F7 back to d, whose fields start
# empty, and the run time again to e, twice. Each key changes what a later key
# does, so a key dropped or acted on twice shows on the last screen. No Esc:
# in one write it would run into the next key's bytes.
SCRIPT56 = ([b"1", b"2", b"3"] + [F7, b"3"] * 5 + [b"1", b"\t", b"4", b"0"]
            + [b"\t", b"2", b"\t", b"5", b"\t", b"1", b"\t", b"4"] * 2
            + [b"\r", b"4", b"\t", b"1", b"0", b"\r", b"2", b"\t", b"4", b"5", b"\r"]
            + [F7, b"2", b"\t", b"4", b"5", b"\r"] * 2)
assert len(SCRIPT56) == 56
MARK56 = "program total recording time =  2:45"
# Written during the pause of a refused x on j: a 3 (to screen b) that the
# 15-key type-ahead must drop, 18 refused keys, and a 1 (to screen z).
DURING_PAUSE = [b"3"] + [b"x"] * 18 + [b"1"]
TYPE_AHEAD = 15
ONE_BY_ONE_QUIET = 0.200  # longer than a pause (two ticks, 110 ms at most)
PAUSE_STEP = 0       # index into TOUR
BLANK_STEP = 1       # the error line holds the message: blanking it changes cells
ERROR_ROWS = (12, 13)  # rows the error line's 160 blanks cover, from 0


class MeasureError(Exception):
    pass


T0 = time.monotonic()


def progress(what):
    print("[term_measure %6.1f s] %s" % (time.monotonic() - T0, what), file=sys.stderr, flush=True)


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
        self.argv = argv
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
        """Sends the last key and collects the exit and its resource use; the
        bytes written after the key are left in self.exit_bytes."""
        os.write(self.master, key)
        self.exit_bytes = 0
        self.exit_data = b""
        deadline = time.perf_counter() + STEP_TIMEOUT
        while not self.eof and time.perf_counter() < deadline:
            c = self._read(0.05)
            if c is not None:
                self.exit_bytes += len(c.data)
                self.exit_data += c.data
                self.emu.feed(c.data)
            pid, status, ru = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status, self.rusage = status, ru
                break
        while self.rusage is None and time.perf_counter() < deadline:
            pid, status, ru = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status, self.rusage = status, ru
            else:
                time.sleep(0.001)
        if self.rusage is None:
            # Still running after the last key: a hang, not a figure.
            self.kill()
            raise MeasureError("%s did not end after its last key" % self.argv[0])
        # What the program wrote just before it ended may still be unread.
        while True:
            c = self._read(0)
            if c is None:
                break
            self.exit_bytes += len(c.data)
            self.exit_data += c.data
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


def smaps_rollup_kb(pid):
    """Rss, private (clean + dirty) and private dirty memory of the process
    now, in kB."""
    fields = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                fields[parts[0][:-1]] = int(parts[1])
    if "Rss" not in fields:
        raise MeasureError("no smaps_rollup for %d" % pid)
    return fields["Rss"], fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0), fields.get("Private_Dirty", 0)


def run_start(argv):
    """start: spawn, screen j, Esc. Returns the figures of the session."""
    s = Session(argv)
    try:
        _, chunks, _, done_at = s.step(None, expected_j())
        # The program now waits for a key: its CPU time is what the start took.
        startup_cpu = schedstat_ns(s.pid)
        visible = s.emu.visible()
        hwm = vm_hwm_kb(s.pid)
        rss, private, dirty = smaps_rollup_kb(s.pid)
        cpu = s.finish(ESC)
    except BaseException:
        s.kill()
        raise
    return {"startup": chunks[done_at].t - s.t_spawn, "startup_cpu": startup_cpu / 1e9,
            "trailing": done_at < len(chunks) - 1, "bytes_j": nbytes(chunks), "visible_j": visible,
            "hwm": hwm, "rss": rss, "private": private, "dirty": dirty, "cpu": cpu}


def bursts(chunks, gap=PAUSE_GAP):
    """The chunks cut at every silence of at least gap."""
    out = []
    for i, c in enumerate(chunks):
        if not out or c.t - chunks[i - 1].t >= gap:
            out.append([])
        out[-1].append(c)
    return out


def split_updates(chunks, n):
    """The chunks of one key cut into its n updates, at the n - 1 longest
    silences (an update that pauses, as the error line does, is silent for
    far longer than any gap inside an update)."""
    if n <= 1 or len(chunks) < n:
        return [chunks] + [[] for _ in range(n - 1)]
    gaps = sorted(range(1, len(chunks)), key=lambda i: chunks[i].t - chunks[i - 1].t, reverse=True)
    cuts = sorted(gaps[:n - 1])
    return [chunks[a:b] for a, b in zip([0] + cuts, cuts + [len(chunks)])]


def calibrate(korvalen):
    """One korvalen tour with quiet-based ends. Returns, for each key of TOUR,
    its updates: (milliseconds since the update before, None for the first,
    which the key starts; the screen the update leaves; its bytes); and the
    bytes of the start and of the exit."""
    s = Session([korvalen])
    replay = Emulator()  # fed update by update, to see each update's screen
    try:
        _, chunks, _, _ = s.step(None, None, quiet=CALIBRATION_QUIET)
        start = b"".join(c.data for c in chunks)
        replay.feed(start)
        if s.emu.snapshot() != expected_j():
            raise MeasureError("korvalen's first screen is not screen j as this script knows it:\n"
                               + "\n".join(s.emu.rows()))
        steps = []
        for i, (key, label, marker) in enumerate(TOUR):
            if i % 10 == 0:
                progress("calibrating: key %d/%d of the tour (each waits for %.1f s of quiet)"
                         % (i + 1, len(TOUR), CALIBRATION_QUIET))
            _, chunks, _, _ = s.step(key, None, quiet=CALIBRATION_QUIET)
            updates, last_t = [], None
            for b in bursts(chunks):
                data = b"".join(c.data for c in b)
                replay.feed(data)
                pause = None if last_t is None else int(round((b[0].t - last_t) * 1000))
                updates.append((pause, replay.snapshot(), data))
                last_t = b[-1].t
            if not updates:  # nothing changed: the screen as it was
                updates.append((None, replay.snapshot(), b""))
            snap = s.emu.snapshot()
            if snap != updates[-1][1]:
                raise MeasureError("after %s the replayed screen differs from the screen" % label)
            if marker is not None and not any(marker in r for r in snap[0]):
                raise MeasureError("after %s the screen does not show %r:\n%s"
                                   % (label, marker, "\n".join(snap[0])))
            steps.append(updates)
        s.finish(ESC)
    except BaseException:
        s.kill()
        raise
    return steps, start, s.exit_data


def write_screens(steps, path):
    """The file of screens the bare program shows (see bare_ncurses.c)."""
    with open(path, "w", encoding="utf-8") as f:
        for updates in steps:
            for pause, (rows, (r, c)), _ in updates:
                f.write("@ %d %d\n" % (r, c) if pause is None else "+ %d %d %d\n" % (pause, r, c))
                for line in rows:
                    f.write(line.rstrip() + "\n")


def write_floor(steps, start, exit_data, path):
    """The file of korvalen's own bytes that replay_floor writes back; with
    steps empty, the start and the exit only."""
    with open(path, "wb") as f:
        f.write(b"S %d\n" % len(start) + start)
        for updates in steps:
            for pause, _, data in updates:
                f.write((b"K %d\n" % len(data) if pause is None else b"P %d %d\n" % (pause, len(data))) + data)
        f.write(b"E %d\n" % len(exit_data) + exit_data)


def run_tour(argv, steps, traced=False):
    """tour: every key of TOUR; returns per-step figures. traced: the program
    runs under strace, so the process figures (CPU, memory) are strace's and
    are not read."""
    s = Session(argv)
    out = {"steps": []}
    try:
        _, chunks, _, _ = s.step(None, expected_j())
        out["bytes_j"] = nbytes(chunks)
        for i, (key, label, _) in enumerate(TOUR):
            pause_step = i == PAUSE_STEP and not traced
            t_key, chunks, ops, _ = s.step(key, steps[i][-1][1], cpu_at_first=pause_step)
            # After the step the program waits for the next key.
            cpu = (s.cpu_first, schedstat_ns(s.pid)) if pause_step else None
            parts = split_updates(chunks, len(steps[i]))
            out["steps"].append({"label": label, "key": key, "latency": chunks[-1].t - t_key if chunks else 0.0,
                                 "bytes": nbytes(chunks), "update_bytes": [nbytes(p) for p in parts],
                                 "visible": s.emu.visible(), "chunks": chunks, "ops": ops, "cpu": cpu})
        out["hwm"] = None if traced else vm_hwm_kb(s.pid)
        out["cpu"] = s.finish(ESC)
        out["exit_bytes"] = s.exit_bytes
    except BaseException:
        s.kill()
        raise
    return out


def typed_one_by_one(korvalen, keys):
    """The screen korvalen shows after keys, each written once its output
    for the one before has stopped for longer than a pause."""
    s = Session([korvalen])
    try:
        s.step(None, expected_j())
        for k in keys:
            s.step(k, None, quiet=ONE_BY_ONE_QUIET)
        return s.emu.snapshot()
    finally:
        s.kill()


def keys_in_one_write(korvalen):
    """SCRIPT56 in one write on screen j: whether the screen then is the one
    the 56 keys typed one at a time give (all acted) or the one the last 15
    alone give; the pauses in the output (silences of PAUSE_GAP or more: a
    refused key), the time to the last byte and the bytes."""
    s = Session([korvalen])
    try:
        s.step(None, expected_j())
        t_key, chunks, _, _ = s.step(b"".join(SCRIPT56), None, quiet=CALIBRATION_QUIET)
        snap = s.emu.snapshot()
    finally:
        s.kill()
    every = typed_one_by_one(korvalen, SCRIPT56)
    last = typed_one_by_one(korvalen, SCRIPT56[-TYPE_AHEAD:])
    return {"all": snap == every, "last": snap == last, "mark": any(MARK56 in r for r in every[0]),
            "pauses": max(0, len(bursts(chunks)) - 1), "ms": (chunks[-1].t - t_key) * 1000.0 if chunks else 0.0,
            "bytes": nbytes(chunks)}


def keys_during_pause(korvalen):
    """On screen j, x; then x again, and once its blanking of the message is
    out (the pause has begun), DURING_PAUSE in one write. The type-ahead
    keeps the last 15: the screen must be the one x, x and those 15 typed one
    at a time give (screen z), not the one all 20 give."""
    s = Session([korvalen])
    try:
        s.step(None, expected_j())
        s.step(b"x", None, quiet=CALIBRATION_QUIET)
        os.write(s.master, b"x")
        c = s._read(STEP_TIMEOUT)
        if c is None:
            raise MeasureError("a refused x on screen j wrote nothing")
        s.emu.feed(c.data)
        s.step(b"".join(DURING_PAUSE), None, quiet=CALIBRATION_QUIET)
        snap = s.emu.snapshot()
    finally:
        s.kill()
    kept = typed_one_by_one(korvalen, [b"x", b"x"] + DURING_PAUSE[-TYPE_AHEAD:])
    every = typed_one_by_one(korvalen, [b"x", b"x"] + DURING_PAUSE)
    return {"kept": snap == kept, "all": snap == every, "distinct": kept != every,
            "z": any("2 -- user will pick recording speeds" in r for r in snap[0])}


def split_at_pause(chunks, gap=PAUSE_GAP):
    """The chunks before the first silence of at least gap, and the rest."""
    b = bursts(chunks, gap)
    return (b[0] if b else []), [c for x in b[1:] for c in x]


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


# --------------------------------------------------------------------------
# Writes per update, from strace.

STRACE_LINE = re.compile(r"^(?:\[pid\s+)?(?:\d+\]?\s+)?(write|writev|pwrite64|pwritev2?)\((\d+)(?:<([^>]*)>)?,"
                         r".*\)\s+=\s+(-?\d+)")


def is_terminal(fd, path):
    """Whether a write went to the terminal: a descriptor strace (-y) names
    as a terminal device, whichever number the program gave it."""
    if path is None:
        return fd in (1, 2)
    return path.startswith("/dev/pts/") or path.startswith("/dev/tty")


def update_names(steps):
    """The name of every update of a tour, in order."""
    names = ["screen j (start)"]
    for (_, label, _), updates in zip(TOUR, steps):
        if len(updates) == 1:
            names.append(label)
        elif len(updates) == 2:
            names += [label + ": blanking", label + ": message"]
        else:
            names += ["%s: part %d" % (label, k + 1) for k in range(len(updates))]
    return names + ["exit (Esc)"]


def traced_tour(argv, steps, log):
    """A tour under strace. Returns, for each update, (bytes, writes)."""
    strace = shutil.which("strace")
    tour = run_tour([strace, "-f", "-qq", "-y", "-e", "trace=write,writev,pwrite64,pwritev,pwritev2",
                     "-s", "0", "-o", log] + argv, steps, traced=True)
    sizes = [tour["bytes_j"]] + [b for st in tour["steps"] for b in st["update_bytes"]] + [tour["exit_bytes"]]
    writes = []  # (fd, bytes) of each successful write to the terminal
    failed = 0
    with open(log) as f:
        for line in f:
            m = STRACE_LINE.match(line)
            if not m:
                continue
            fd, path, ret = int(m.group(2)), m.group(3), int(m.group(4))
            if not is_terminal(fd, path):
                continue
            if ret < 0:
                failed += 1
            else:
                writes.append(ret)
    if sum(writes) != sum(sizes):
        raise MeasureError("strace saw %d bytes written to the terminal, the terminal got %d (%s)"
                           % (sum(writes), sum(sizes), argv[0]))
    # Each write belongs to the update its first byte falls in.
    counts = [0] * len(sizes)
    ends, total = [], 0
    for n in sizes:
        total += n
        ends.append(total)
    pos = 0
    for n in writes:
        k = next((i for i, e in enumerate(ends) if pos < e), len(sizes) - 1)
        counts[k] += 1
        pos += n
    return list(zip(sizes, counts)), failed


# --------------------------------------------------------------------------
# Building both runtimes.

def needed_libs(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def build(src, build_dir, dyn_dir):
    """Builds korvalen and bare_ncurses in build_dir (the default build, C++
    runtime linked in) and korvalen with the C++ runtime as shared libraries
    in dyn_dir."""
    def run(cmd, **kw):
        progress("building: " + " ".join(cmd))
        r = subprocess.run(cmd, stdout=subprocess.DEVNULL, **kw)
        if r.returncode != 0:
            raise MeasureError("build step failed: %s" % " ".join(cmd))

    jobs = "-j%d" % max(1, min(4, os.cpu_count() or 1))
    # The benchmark targets, also in a build folder configured without them.
    run(["cmake", "-S", src, "-B", build_dir, "-DKORVALEN_BENCH=ON"])
    run(["cmake", "--build", build_dir, jobs, "--target", "korvalen", "bare_ncurses", "replay_floor"])
    with open(os.path.join(src, "CMakeLists.txt")) as f:
        has_option = "KORVALEN_STATIC_RUNTIME" in f.read()
    dyn_args = ["-DKORVALEN_TESTS=OFF", "-DKORVALEN_BENCH=OFF"]
    if has_option:
        dyn_args.append("-DKORVALEN_STATIC_RUNTIME=OFF")
    run(["cmake", "-S", src, "-B", dyn_dir] + dyn_args)
    run(["cmake", "--build", dyn_dir, jobs, "--target", "korvalen"])
    dyn = os.path.join(dyn_dir, "korvalen")
    if not any(l.startswith("libstdc++") for l in needed_libs(dyn)):
        if has_option:
            raise MeasureError("-DKORVALEN_STATIC_RUNTIME=OFF still links the C++ runtime in")
        # No option yet to leave the runtime shared: link the same objects
        # with CMake's own command, less the two options that link it in.
        with open(os.path.join(dyn_dir, "CMakeFiles", "korvalen.dir", "link.txt")) as f:
            cmd = [a for a in shlex.split(f.read()) if a not in ("-static-libstdc++", "-static-libgcc")]
        run(cmd, cwd=dyn_dir)
    if not any(l.startswith("libstdc++") for l in needed_libs(dyn)):
        raise MeasureError("%s does not load the C++ runtime as a shared library" % dyn)
    # A binary just linked is dirty in the page cache until it is written
    # back, and its pages then count as the process's private dirty memory.
    os.sync()


# --------------------------------------------------------------------------
# Figures.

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


def quartiles(xs):
    if len(xs) < 2:
        return (xs[0], xs[0]) if xs else (float("nan"),) * 2
    q = statistics.quantiles(xs, n=4, method="inclusive")
    return q[0], q[2]


def spread(xs, fmt="%.3f"):
    """Quartiles and extremes: "q1..q3 (min..max)"."""
    q1, q3 = quartiles(xs)
    return (fmt + ".." + fmt + " (" + fmt + ".." + fmt + ")") % (q1, q3, min(xs), max(xs))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build_dir", nargs="?", default="build")
    ap.add_argument("--dynamic-dir", help="build of korvalen with the C++ runtime shared (default: BUILD_DIR-dynamic)")
    ap.add_argument("--no-build", action="store_true", help="measure the binaries as they are")
    ap.add_argument("--rounds", type=int, default=20)
    ap.add_argument("--starts", type=int, default=3, help="start sessions of each program in a round (default 3)")
    ap.add_argument("--korvalen", help="korvalen binary to measure instead of BUILD_DIR/korvalen")
    ap.add_argument("--korvalen-dynamic", help="instead of DYNAMIC_DIR/korvalen")
    ap.add_argument("--bare", help="bare program instead of BUILD_DIR/bare_ncurses")
    ap.add_argument("--floor", help="instead of BUILD_DIR/replay_floor")
    ap.add_argument("--against", metavar="PATH",
                    help="another korvalen (C++ runtime linked in), say an older commit's, measured in the same "
                         "rounds in turn with korvalen; its figures beside korvalen's, the targets korvalen's")
    ap.add_argument("--cpu", type=int, help="CPU to run on (default: the least busy one)")
    args = ap.parse_args()
    src = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build_dir = os.path.abspath(args.build_dir)
    dyn_dir = os.path.abspath(args.dynamic_dir or build_dir.rstrip("/") + "-dynamic")
    if not args.no_build:
        build(src, build_dir, dyn_dir)
    # The script and all programs share one CPU: a key's latency is then the
    # programs' own work and the switches between the processes, not how long
    # an idle CPU of a shared machine takes to wake up.
    cpu = args.cpu if args.cpu is not None else least_busy_cpu()
    os.sched_setaffinity(0, {cpu})
    korvalen = os.path.abspath(args.korvalen or os.path.join(build_dir, "korvalen"))
    korvalen_dyn = os.path.abspath(args.korvalen_dynamic or os.path.join(dyn_dir, "korvalen"))
    bare = os.path.abspath(args.bare or os.path.join(build_dir, "bare_ncurses"))
    floor = os.path.abspath(args.floor or os.path.join(build_dir, "replay_floor"))
    against = os.path.abspath(args.against) if args.against else None
    for p in (korvalen, korvalen_dyn, bare, floor) + ((against,) if against else ()):
        if not os.access(p, os.X_OK):
            sys.exit("term_measure: %s is missing; build first (drop --no-build)" % p)
    if args.rounds < 15:
        print("note: fewer than 15 rounds; the medians are rough", file=sys.stderr)
    strace = shutil.which("strace")
    if strace is None:
        print("term_measure: strace is MISSING (apt-get install strace): writes per update are not counted",
              file=sys.stderr)

    progress("calibrating: one tour of korvalen")
    steps, start_bytes, exit_bytes = calibrate(korvalen)
    if against:
        # The bare program and the floor show korvalen's updates; --against
        # is held against the same only when it shows the same screens.
        progress("calibrating: one tour of --against")
        other_steps, _, _ = calibrate(against)
        for (_, label, _), mine, other in zip(TOUR, steps, other_steps):
            if [u[1] for u in mine] != [u[1] for u in other]:
                raise MeasureError("--against shows other screens than korvalen at %s (%d updates against %d)"
                                   % (label, len(other), len(mine)))
    tmp = os.environ.get("TMPDIR", "/tmp")
    screens_file = os.path.join(tmp, "korvalen-screens-%d.txt" % os.getpid())
    floor_file = os.path.join(tmp, "korvalen-floor-%d.bin" % os.getpid())
    floor_start_file = os.path.join(tmp, "korvalen-floor-start-%d.bin" % os.getpid())
    write_screens(steps, screens_file)
    write_floor(steps, start_bytes, exit_bytes, floor_file)
    write_floor([], start_bytes, exit_bytes, floor_start_file)
    START = ("korvalen", "korvalen-dyn", "bare", "floor") + (("against",) if against else ())
    argvs = {"korvalen": [korvalen], "korvalen-dyn": [korvalen_dyn], "bare": [bare], "floor": [floor, floor_start_file]}
    tour_argvs = {"korvalen": [korvalen], "bare": [bare, screens_file], "floor": [floor, floor_file]}
    if against:
        argvs["against"] = tour_argvs["against"] = [against]
    KORVALENS = ("korvalen", "against") if against else ("korvalen",)
    keys = {}
    starts = {n: [] for n in START}
    tours = {n: [] for n in tour_argvs}
    traced = {}
    try:
        # A first, unrecorded pass warms the page cache for all.
        progress("warming up: one start of each program")
        for n in START:
            run_start(argvs[n])
        for rnd in range(args.rounds):
            # Which goes first turns from round to round.
            order = START[rnd % len(START):] + START[:rnd % len(START)]
            got = {n: [] for n in START}
            for _ in range(args.starts):
                for name in order:
                    got[name].append(run_start(argvs[name]))
            # The round's figures of each program: the median of its sessions.
            for name in START:
                xs = got[name]
                starts[name].append({k: (median([x[k] for x in xs]) if k != "trailing" else any(x[k] for x in xs))
                                     for k in xs[0]})
            names = list(tour_argvs)
            for name in names[rnd % len(names):] + names[:rnd % len(names)]:
                tours[name].append(run_tour(tour_argvs[name], steps))
            progress("round %d/%d" % (rnd + 1, args.rounds))
        if strace is not None:
            progress("one tour of each under strace")
            for name in KORVALENS + ("bare",):
                log = os.path.join(tmp, "korvalen-strace-%d-%s.txt" % (os.getpid(), name))
                try:
                    traced[name] = traced_tour(tour_argvs[name], steps, log)
                finally:
                    if os.path.exists(log):
                        os.unlink(log)
        for name in KORVALENS:
            progress("%s: 56 keys in one write, and the same typed one at a time" % name)
            in_one_write = keys_in_one_write(argvs[name][0])
            progress("%s: 20 keys during a pause, and the same typed one at a time" % name)
            keys[name] = (in_one_write, keys_during_pause(argvs[name][0]))
    finally:
        os.unlink(screens_file)
        os.unlink(floor_file)
        os.unlink(floor_start_file)

    def figures(K):
        """The rows, misses and checks of korvalen K against the bare program."""
        main = K == "korvalen"
        who = "" if main else "--against: "
        results = []  # (group, name, korvalen, bare, ratio, spread, target, ok)
        failures = []

        def row(group, name, k, b, ratios=None, target=None, note=""):
            """One line of the table; ratios: korvalen/bare of each round."""
            r = median(ratios) if ratios else None
            ok = None if target is None or r is None else r <= target
            results.append((group, name, k, b, "%.3f" % r if r is not None else "",
                            spread(ratios) if ratios and len(ratios) > 1 else note,
                            ("<= %.2f" % target) if target is not None else "", ok))
            if ok is False:
                failures.append("%s: %s" % (group, name))

        def pairs(a, b):
            return [x / y for x, y in zip(a, b) if y]

        ms = 1000.0
        bs = [x["startup"] for x in starts["bare"]]
        runtimes = ((K, "static C++ runtime", 0.80), ("korvalen-dyn", "shared C++ runtime", None))[:2 if main else 1]
        for name, what, target in runtimes:
            ks = [x["startup"] for x in starts[name]]
            row("start-up", "spawn to screen j complete, %s" % what, "%.3f ms" % (median(ks) * ms),
                "%.3f ms" % (median(bs) * ms), pairs(ks, bs), target)
        if main:
            fs = [x["startup"] for x in starts["floor"]]
            row("start-up", "FLOOR in korvalen's place (its bytes, no library)", "%.3f ms" % (median(fs) * ms),
                "%.3f ms" % (median(bs) * ms), pairs(fs, bs))
        bc = [x["startup_cpu"] for x in starts["bare"]]
        for name, what in ((K, "static"), ("korvalen-dyn", "shared"))[:2 if main else 1]:
            kc = [x["startup_cpu"] for x in starts[name]]
            row("start-up", "CPU until screen j is complete, %s" % what, "%.3f ms" % (median(kc) * ms),
                "%.3f ms" % (median(bc) * ms), pairs(kc, bc))

        for key, what, target in (("hwm", "peak resident (VmHWM)", 0.97), ("rss", "resident (smaps_rollup Rss)", None),
                                  ("private", "private, clean + dirty", None), ("dirty", "private dirty", None)):
            b = [x[key] for x in starts["bare"]]
            for name, rt in ((K, "static"), ("korvalen-dyn", "shared"))[:2 if main else 1]:
                k = [x[key] for x in starts[name]]
                row("memory", "at screen j: %s, %s" % (what, rt), "%d kB" % median(k), "%d kB" % median(b),
                    pairs(k, b), target if name == K else None)
        kt, bt = [t["hwm"] for t in tours[K]], [t["hwm"] for t in tours["bare"]]
        row("memory", "after the tour: peak resident, static", "%d kB" % median(kt), "%d kB" % median(bt),
            pairs(kt, bt), 0.97)

        # Bytes of every update, summed over the updates of the same kind; the
        # bytes of one update are the same in every round (checked below).
        names = update_names(steps)

        def update_bytes(tour):
            return [tour["bytes_j"]] + [b for st in tour["steps"] for b in st["update_bytes"]]

        kinds = []
        for i, n in enumerate(names[:-1]):
            if n not in kinds:
                kinds.append(n)
        kb_all = [update_bytes(t) for t in tours[K]]
        bb_all = [update_bytes(t) for t in tours["bare"]]
        writes = {name: {} for name in traced}
        for name, (per_update, _) in traced.items():
            for n, (_, count) in zip(names, per_update):
                writes[name].setdefault(n, []).append(count)
        # Each update at most the bare program's bytes for it; the
        # whole tour at most the bare program's.
        kb, bb = kb_all[0], bb_all[0]
        for kind in kinds:
            idx = [i for i, n in enumerate(names[:-1]) if n == kind]
            k = median([sum(u[i] for i in idx) for u in kb_all])
            b = median([sum(u[i] for i in idx) for u in bb_all])
            worst = max((kb[i] / bb[i] if bb[i] else (1.0 if kb[i] == 0 else float("inf"))) for i in idx)
            note = "%d update%s, most %.2f" % (len(idx), "s" if len(idx) > 1 else "", worst)
            results.append(("bytes", kind, "%d" % k, "%d" % b, "%.3f" % (k / b) if b else ("=" if k == b else "inf"),
                            note, "<= 1.00", worst <= 1.0))
            if worst > 1.0:
                failures.append("bytes: " + kind)
        k_all, b_all = sum(kb[:len(names) - 1]), sum(bb[:len(names) - 1])
        results.append(("bytes", "whole tour", "%d" % k_all, "%d" % b_all, "%.3f" % (k_all / b_all), "", "<= 1.00",
                        k_all <= b_all))
        if k_all > b_all:
            failures.append("bytes: whole tour")
        if traced:
            for kind in kinds + ["exit (Esc)"]:
                kw, bw = writes.get(K, {}).get(kind, []), writes.get("bare", {}).get(kind, [])
                ok = None if kind == "exit (Esc)" else max(kw) <= 1
                results.append(("writes", kind, "%s" % ",".join(str(x) for x in sorted(set(kw))),
                                "%s" % ",".join(str(x) for x in sorted(set(bw))), "", "per update", 
                                "" if ok is None else "= 1", ok))
                if ok is False:
                    failures.append("writes: " + kind)

        def latencies(tour, label):
            return [st["latency"] for st in tour["steps"] if st["label"] == label]

        bare_digit = [median(latencies(t, "digit on b")) for t in tours["bare"]]
        for label in LATENCY_STEPS:
            k = [median(latencies(t, label)) for t in tours[K]]
            b = [median(latencies(t, label)) for t in tours["bare"]]
            n = len(latencies(tours[K][0], label))
            # A digit or Tab against the bare digit echo; a screen change
            # against the bare program's own same change.
            echo = label in ("digit on b", "Tab on b")
            row("latency", "%s (%d a round), vs the bare digit echo" % (label, n), "%.3f ms" % (median(k) * ms),
                "%.3f ms" % (median(bare_digit) * ms), pairs(k, bare_digit), 0.90 if echo else None)
            if main:
                f = [median(latencies(t, label)) for t in tours["floor"]]
                row("latency", "FLOOR in korvalen's place: %s, vs the bare digit echo" % label,
                    "%.3f ms" % (median(f) * ms), "%.3f ms" % (median(bare_digit) * ms), pairs(f, bare_digit))
            if label == "digit on b":
                continue  # the same change is the bare digit echo
            row("latency", "%s, vs the bare program's same change" % label, "%.3f ms" % (median(k) * ms),
                "%.3f ms" % (median(b) * ms), pairs(k, b), None if echo else 0.75)

        kc, bc = [t["cpu"] for t in tours[K]], [t["cpu"] for t in tours["bare"]]
        row("cpu", "utime+stime, whole tour", "%.3f ms" % (median(kc) * ms), "%.3f ms" % (median(bc) * ms), pairs(kc, bc))
        pauses = [p for p in (pause_figures(t["steps"][PAUSE_STEP]) for t in tours[K]) if p]
        if len(pauses) < len(tours[K]):
            raise MeasureError("the error-line pause could not be measured in %d tours"
                               % (len(tours[K]) - len(pauses)))
        pct = median([p["cpu_pct"] for p in pauses])
        results.append(("pause", "CPU during the error-line pause, % of its length", "%.2f %%" % pct, "", "",
                        "pause %.0f ms" % (median([p["length"] for p in pauses]) * ms), "<= 5 %", pct <= 5))
        if pct > 5:
            failures.append("pause CPU")

        checks = []
        t0 = tours[K][0]
        for scr in "bcd":
            label = "digit on " + scr
            results_d = [check_digit(st) for st in t0["steps"] if st["label"] == label]
            bad = [d for ok, d in results_d if not ok]
            sent = sorted({d for _, d in results_d})
            checks.append((who + "each of %d digits on screen %s sends the digit and at most a cursor move"
                           % (len(results_d), scr), not bad, "sent: " + ", ".join(bad or sent)))
        ok, detail = check_blank(t0["steps"][BLANK_STEP], steps[BLANK_STEP - 1][-1][1])
        checks.append((who + "blanking the error line sends only the cells that change", ok, detail))
        # Keys typed ahead: in one write, and during a pause.
        at_once, during = keys[K]
        acted = "yes: all 56" if at_once["all"] else ("no: as the last 15 alone" if at_once["last"] else "no: neither")
        ok = at_once["all"] and at_once["mark"]
        results.append(("keys", "56 keys in one write on j: screen as the 56 typed one at a time", acted, "", "",
                        "", "yes", ok))
        if not ok:
            failures.append("keys: 56 keys in one write")
        results.append(("keys", "56 keys in one write: pauses in the output (a refused key)", "%d" % at_once["pauses"],
                        "", "", "", "0", at_once["pauses"] == 0))
        if at_once["pauses"]:
            failures.append("keys: a refused key among the 56")
        results.append(("keys", "56 keys in one write: to the last byte, bytes",
                        "%.1f ms, %d" % (at_once["ms"], at_once["bytes"]), "", "", "", "", None))
        kept = "yes" if during["kept"] else ("no: as all 20" if during["all"] else "no: neither")
        ok = during["kept"] and during["z"] and during["distinct"]
        results.append(("keys", "20 keys in one write during a pause: screen as x, x and the last 15", kept, "", "", "",
                        "yes", ok))
        if not ok:
            failures.append("keys: 20 keys during a pause")
        if not main:
            return results, failures, checks
        trailing = [x for n in START for x in starts[n] if x["trailing"]]
        checks.append(("nothing is written after screen j is complete, until a key", not trailing,
                       "%d of %d rounds had a session that wrote more"
                       % (len(trailing), sum(len(starts[n]) for n in START))))
        for name in tours:
            same = all(update_bytes(t) == update_bytes(tours[name][0]) for t in tours[name])
            checks.append(("%s sends the same bytes for each update in every round" % name, same, ""))
        if traced:
            for name, (_, failed) in traced.items():
                checks.append(("%s: no write to the terminal failed under strace" % name, failed == 0,
                               "%d failed" % failed if failed else ""))
        for name, ok, _ in checks:
            if not ok:
                failures.append(name)
        return results, failures, checks


    results, failures, checks = figures("korvalen")
    other = {}
    if against:
        a_results, a_failures, a_checks = figures("against")
        other = {(r[0], r[1]): r for r in a_results}
        checks += a_checks

    # The table.
    print("korvalen terminal costs against a bare ncurses program")
    print("%s, %s, Python %s, load average %s, %s UTC" % (
        platform.node() or "host", platform.release(), platform.python_version(),
        " ".join("%.2f" % x for x in os.getloadavg()), time.strftime("%Y-%m-%d %H:%M", time.gmtime())))
    print("pty %dx%d, TERM=%s, LANG=%s, %d rounds interleaved, all on CPU %d"
          % (COLS, ROWS, ENV["TERM"], ENV["LANG"], args.rounds, cpu))
    print("korvalen:         %s (%s)" % (korvalen, ", ".join(needed_libs(korvalen))))
    print("korvalen, shared: %s (%s)" % (korvalen_dyn, ", ".join(needed_libs(korvalen_dyn))))
    print("bare:             %s (%s)" % (bare, ", ".join(needed_libs(bare))))
    if against:
        print("--against:        %s (%s), in the same rounds; its figures on the right, held against the same"
              " targets, which only korvalen's must meet" % (against, ", ".join(needed_libs(against))))
    print("ratio: median over the rounds of korvalen/bare in the same round; spread: its quartiles (min..max).")
    print("times and sizes: medians over the rounds. bytes: from the key to the end of the update.")
    if strace is None:
        print("writes: NOT COUNTED, strace is missing (apt-get install strace)")
    else:
        print("writes: write(2) calls per update to the terminal, one tour of each under strace -f")
    print()
    w = max(len(r[1]) for r in results)
    wk = max(len(r[2]) for r in results)
    wb = max(len(r[3]) for r in results)
    ws = max(len(r[5]) for r in results)
    head = "%-9s %-*s %*s %*s %6s  %-*s %8s" % ("", w, "measure", wk, "korvalen", wb, "bare", "ratio", ws, "spread",
                                              "target")
    if against:
        ak = max([len(r[2]) for r in other.values()] + [len("--against")])
        asp = max(len(r[5]) for r in other.values())
        head += "  %-6s | %*s %6s  %-*s" % ("", ak, "--against", "ratio", asp, "spread")
    print(head)
    print("-" * (len(head) + 7))
    for group, name, k, b, r, sp, target, ok in results:
        mark = "" if ok is None else ("met" if ok else "MISSED")
        line = "%-9s %-*s %*s %*s %6s  %-*s %8s  %-6s" % (group, w, name, wk, k, wb, b, r, ws, sp, target, mark)
        if against and (group, name) in other:
            a = other[(group, name)]
            a_mark = "" if a[7] is None else ("met" if a[7] else "missed")
            line += " | %*s %6s  %-*s %s" % (ak, a[2], a[4], asp, a[5], a_mark)
        print(line.rstrip())
    print()
    print("checks")
    for name, ok, detail in checks:
        print("  [%s] %s%s" % ("ok" if ok else "FAILED", name, ("\n        " + detail) if detail else ""))
    print()
    if failures:
        print("measured, but goals missed (exit 1): " + "; ".join(failures))
        return 1
    print("measured, and every target and check met (exit 0)")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        print("term_measure: interrupted, nothing measured (exit 2)", file=sys.stderr)
        sys.exit(2)
    except Exception as e:  # noqa: BLE001 -- any failure to measure is exit 2, not a missed goal
        detail = str(e) if isinstance(e, MeasureError) else "%s: %s" % (type(e).__name__, e)
        print("term_measure: the measurement failed (exit 2): %s" % detail, file=sys.stderr)
        sys.exit(2)
