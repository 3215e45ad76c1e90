"""Drives the real korvalen binary in a tmux pane of its own.

Every Tmux object runs its own tmux server on a private socket, so tests never
touch the user's sessions and can run side by side. Waits poll the pane until
what is expected shows up instead of sleeping fixed times; their deadlines
(ptydrive.deadline) only bound a hang.

A tool the tests need and the machine lacks (tmux first of all) skips them
with the Debian package to install, and the script then exits with SKIPPED,
which ctest shows as a skipped test. A watchdog (watchdog.py) ends the tmux
servers, and the programs in them, of a script that dies without ending them
itself: ctest kills a script at its time-out with SIGKILL.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import itertools
import unittest

from ptydrive import SLOWDOWN, children, deadline

_ids = itertools.count()


class Timeout(AssertionError):
    pass


# The exit status of a script that skipped cases for want of a tool (ctest's
# SKIP_RETURN_CODE for these scripts).
SKIPPED = 77

# The Debian package of each tool the tests run.
PACKAGES = {
    "tmux": "tmux",
    "zsh": "zsh",
    "fish": "fish",
    "strace": "strace",
    "lintian": "lintian",
    "desktop-file-validate": "desktop-file-utils",
    "appstreamcli": "appstream",
    "rsvg-convert": "librsvg2-bin",
    "cpack": "cmake",
    "dpkg": "dpkg",
    "dpkg-deb": "dpkg",
    "dpkg-shlibdeps": "dpkg-dev",
    "readelf": "binutils",
}
_MISSING = re.compile(r"^(\S+) not found \(apt-get install (\S+)\)$")


def missing(tool, package=None):
    """The reason a case is skipped with when `tool` is not there."""
    return "%s not found (apt-get install %s)" % (tool, package or PACKAGES[tool])


def need(tool, package=None):
    """Skips the calling case (in setUpClass or setUpModule: all of them)
    unless the program `tool` is on PATH."""
    if shutil.which(tool) is None:
        raise unittest.SkipTest(missing(tool, package))


_HAVE_TMUX = shutil.which("tmux") is not None


class _Watchdog:
    """One watchdog.py for this process, told of each tmux server as it is
    started and as it is ended: when this process is gone, however it went,
    the pipe to the watchdog reads end of file and it ends the servers left."""

    def __init__(self):
        self.lock = threading.Lock()
        self.pipe = None

    def tell(self, line):
        with self.lock:
            if self.pipe is None:
                read, self.pipe = os.pipe()
                script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "watchdog.py")
                # It forks and its parent ends at once: the watchdog itself is
                # no child of ours, and outlives the killing of our tree.
                subprocess.run([sys.executable, script], stdin=read, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True, check=True)
                os.close(read)
            try:
                os.write(self.pipe, (line + "\n").encode())
            except OSError:
                pass  # the watchdog gone: the tests go on without one


_watchdog = _Watchdog()


class Tmux:
    def __init__(self, binary, width=80, height=25, term=None, env=None, shell_wrap=True):
        self.socket = "kv-test-%d-%d" % (os.getpid(), next(_ids))
        self.binary = os.path.abspath(binary)
        environment = {"LANG": "C.UTF-8"}
        if env:
            environment.update(env)
        exports = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in environment.items())
        if term:
            exports += " TERM=%s" % shlex.quote(term)
        # The pane keeps running after korvalen ends so that its exit status
        # and the shell's screen can be read.
        inner = "%s %s; echo __EXIT__$?; sleep 600" % (exports, shlex.quote(self.binary))
        cmd = inner if shell_wrap else self.binary
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(width), "-y", str(height),
                   "sh", "-c", cmd)
        self._tmux("set-option", "-g", "status", "off")
        try:
            self.wait_for(lambda rows: any(r.strip() for r in rows), what="first screen")
        except BaseException:
            self.close()
            raise

    def _tmux(self, *args, check=True):
        if not _HAVE_TMUX:
            raise unittest.SkipTest(missing("tmux"))
        if not getattr(self, "_watched", False):
            # Before the first command, which starts the server.
            _watchdog.tell("+%s\t%s" % (self.socket, self.binary))
            self._watched = True
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=check,
                              capture_output=True, text=True)

    # Input.
    def send(self, *keys):
        """tmux key names: 'Escape', 'F1', 'BTab', 'KP3', '1', ..."""
        for k in keys:
            self._tmux("send-keys", k)

    def send_all(self, *keys):
        """Like send(), with all the keys in one tmux command."""
        if keys:
            self._tmux("send-keys", *keys)

    def send_literal(self, text):
        self._tmux("send-keys", "-l", text)

    def send_hex(self, data):
        """Raw bytes to the pane, as a terminal would send them."""
        self._tmux("send-keys", "-H", *["%02x" % b for b in data])

    def record(self):
        """From now on keeps every byte the program writes to the pane, for
        written(): what a screen cannot show, such as a message written
        again over itself, or a key that wrote nothing."""
        self._log = tempfile.NamedTemporaryFile(prefix="kv-pane-", suffix=".out")
        self._tmux("pipe-pane", "-o", "cat >> %s" % shlex.quote(self._log.name))

    def written(self):
        """The bytes kept since record()."""
        with open(self._log.name, "rb") as f:
            return f.read()

    def wait_written(self, predicate, timeout=None, what="output"):
        """Waits until predicate(written()) holds; returns the bytes."""
        end = deadline(timeout)
        while True:
            out = self.written()
            if predicate(out):
                return out
            if time.monotonic() >= end:
                raise Timeout("timed out waiting for %s; written: %r" % (what, out[-300:]))
            time.sleep(0.02)

    def wait_stable_written(self, out, quiet=0.1):
        """`out`, a part of written(), once written() has held nothing more
        for `quiet` seconds (stretched by SLOWDOWN): for taking in an answer
        whose end shows no mark."""
        end = deadline(None)
        since = time.monotonic()
        while time.monotonic() < end:
            now = self.written()
            if now != out:
                out, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet * SLOWDOWN:
                return out
            time.sleep(0.01)
        raise Timeout("output never settled")

    def resize(self, width, height):
        self._tmux("resize-window", "-x", str(width), "-y", str(height))

    # Output.
    def rows(self):
        out = self._tmux("capture-pane", "-p").stdout
        lines = out.split("\n")
        height = int(self._tmux("display", "-p", "#{pane_height}").stdout.strip() or 25)
        lines = (lines + [""] * height)[:height]
        return [l.rstrip() for l in lines]

    def row(self, n):
        """Row n counted from 1, trailing blanks dropped."""
        return self.rows()[n - 1]

    def cursor(self):
        """(row, column) counted from 1."""
        y, x = self._tmux("display", "-p", "#{cursor_y} #{cursor_x}").stdout.split()
        return int(y) + 1, int(x) + 1

    def pane_pid(self):
        return int(self._tmux("display", "-p", "#{pane_pid}").stdout.strip())

    def program_pid(self):
        """The pid of the program: the pane's own process or a child of it."""
        return program_pid(self.pane_pid(), self.binary)

    def send_taken(self, data):
        """send_hex(data), then waits until the program has read it and is
        waiting for input again (ptydrive.wait_taken)."""
        import ptydrive
        pid = self.program_pid()
        before = ptydrive.bytes_read(pid)
        self.send_hex(data)
        ptydrive.wait_taken(pid, before)

    def wait_for(self, predicate, timeout=None, what="condition"):
        end = deadline(timeout)
        rows = []
        while True:
            rows = self.rows()
            if predicate(rows):
                return rows
            if time.monotonic() >= end:
                break
            time.sleep(0.02)
        raise Timeout("timed out waiting for %s; pane:\n%s" % (what, "\n".join(rows)))

    def wait_text(self, text, timeout=None):
        return self.wait_for(lambda rows: any(text in r for r in rows), timeout, repr(text))

    def wait_row(self, n, text, timeout=None, exact=False):
        def ok(rows):
            r = rows[n - 1]
            return r == text if exact else text in r
        return self.wait_for(ok, timeout, "row %d %r" % (n, text))

    def wait_cursor(self, row, col, timeout=None):
        end = deadline(timeout)
        while True:
            if self.cursor() == (row, col):
                return
            if time.monotonic() >= end:
                break
            time.sleep(0.02)
        raise Timeout("cursor at %r, wanted %r" % (self.cursor(), (row, col)))

    def snapshot(self):
        """(rows, cursor) read in one go, so the two belong together. Rows as
        rows() gives them, cursor as cursor() does."""
        out = self._tmux("capture-pane", "-p", ";",
                         "display", "-p", "#{pane_height} #{cursor_y} #{cursor_x}").stdout
        lines = out.split("\n")
        while lines and lines[-1] == "":
            lines.pop()
        height, y, x = (int(v) for v in lines.pop().split())
        lines = (lines + [""] * height)[:height]
        return [l.rstrip() for l in lines], (y + 1, x + 1)

    def wait_screen(self, expected, cursor=None, timeout=None, what="screen"):
        """Waits until every row equals `expected` (a list with one entry per
        row, trailing blanks dropped; None for a row not compared) and, when
        `cursor` is given, the cursor is there. Returns the rows. On a time-out
        the message lists the rows that differ."""
        end = deadline(timeout)
        while True:
            rows, where = self.snapshot()
            same = len(rows) == len(expected) and all(
                e is None or e == r for e, r in zip(expected, rows))
            if same and (cursor is None or where == tuple(cursor)):
                return rows
            if time.monotonic() >= end:
                break
            time.sleep(0.01)
        lines = []
        for n, (e, r) in enumerate(zip(expected, rows), 1):
            if e is not None and e != r:
                lines.append("row %2d want %r\n       got  %r" % (n, e, r))
        if len(rows) != len(expected):
            lines.append("%d rows, wanted %d" % (len(rows), len(expected)))
        if cursor is not None and where != tuple(cursor):
            lines.append("cursor %r, wanted %r" % (where, tuple(cursor)))
        raise Timeout("%s never matched:\n%s\npane:\n%s"
                      % (what, "\n".join(lines), "\n".join(rows)))

    def wait_stable(self, quiet=0.15, timeout=None):
        """Waits until the pane has not changed for `quiet` seconds (stretched
        by SLOWDOWN). Only for taking in a screen once something it must show
        has come: a quiet pane proves nothing about the program."""
        end = deadline(timeout)
        quiet *= SLOWDOWN
        last, since = None, time.monotonic()
        while time.monotonic() < end:
            now = (tuple(self.rows()), self.cursor())
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return list(now[0])
            time.sleep(0.02)
        raise Timeout("pane never settled")

    def wait_exit(self, timeout=None):
        """Waits for korvalen to end; returns its exit status."""
        rows = self.wait_text("__EXIT__", timeout)
        for r in rows:
            if "__EXIT__" in r:
                return int(r.split("__EXIT__")[1].split()[0])
        raise AssertionError("no exit status")

    def close(self):
        # End the program itself first: torn down with its pane, a sanitized
        # build can hang in its exit-time checks (see ptydrive.end_children).
        try:
            import ptydrive
            ptydrive.end_children(self.pane_pid(), self.binary)
        except Exception:
            pass
        self._tmux("kill-server", check=False)
        if getattr(self, "_log", None):
            self._log.close()
        try:
            os.unlink(socket_path(self.socket))
        except OSError:
            pass
        _watchdog.tell("-%s" % self.socket)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def socket_path(socket):
    """Where tmux -L `socket` keeps its socket."""
    return os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), "tmux-%d" % os.getuid(), socket)


BINARY = None


def program_pid(parent, binary=None):
    """The pid of the program (BINARY unless named): parent itself or one of
    its children."""
    exe = os.path.realpath(binary or BINARY)
    end = deadline(None)
    while True:
        for pid in [parent] + children(parent):
            try:
                if os.readlink("/proc/%d/exe" % pid) == exe:
                    return pid
            except OSError:
                pass
        if time.monotonic() >= end:
            raise Timeout("no %s under pid %d" % (binary or BINARY, parent))
        time.sleep(0.01)


def _release():
    """The release the build gives the program: ctest passes CMake's
    PROJECT_VERSION; a script run alone reads it from the same project()."""
    if os.environ.get("KORVALEN_RELEASE"):
        return os.environ["KORVALEN_RELEASE"]
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(top) as f:
        import re
        return re.search(r"project\(korvalen\s+VERSION\s+([^\s)]+)", f.read()).group(1)


RELEASE = _release()


def main(needs=()):
    """Runs the calling test module's unittest cases; argv[1] is the binary.

    `needs`: the tools every case needs; without one of them the script says
    so in one line and skips them all. Exits 0 when every case passed, 1 when
    one failed, SKIPPED when none failed but some were skipped for want of a
    tool (then one line for each tool at the end)."""
    global BINARY
    if len(sys.argv) < 2:
        sys.exit("usage: %s path/to/korvalen [unittest args]" % sys.argv[0])
    BINARY = os.path.abspath(sys.argv.pop(1))
    name = os.path.basename(sys.argv[0])
    for tool in needs:
        if shutil.which(tool) is None:
            print("%s skipped: %s" % (name, missing(tool)))
            sys.exit(SKIPPED)
    result = unittest.main(module="__main__", verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    wanting = sorted({reason for _, reason in result.skipped if _MISSING.match(reason)})
    for reason in wanting:
        print("%s: cases skipped: %s" % (name, reason))
    sys.exit(SKIPPED if wanting else 0)
