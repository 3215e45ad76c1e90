"""Runs a program (the real korvalen binary) on a pseudo-terminal of its own.

For what a tmux pane cannot show: how fast a key is answered, the exit status,
the terminal modes before and after, the exact bytes the program writes, and
runs with standard input or output that is not a terminal. The screen itself
is not emulated; tests look for byte sequences in the output instead.

Standard library only.
"""

import errno
import fcntl
import os
import select
import signal
import struct
import subprocess
import termios
import time


class Timeout(AssertionError):
    pass


# How much slower than a developer's quiet machine the tests may find this
# one (a loaded CI runner, a sanitizer build): every deadline and every quiet
# window is stretched by it. Deadlines only bound a hang; no verdict rests on
# one.
SLOWDOWN = float(os.environ.get("KORVALEN_TEST_SLOWDOWN", "") or 1)
# The default deadline: generous, as it only ends a wait that would hang.
TIMEOUT = 10.0


def deadline(timeout):
    """The time.monotonic() at which a wait of `timeout` seconds (None: the
    default) gives up, stretched by SLOWDOWN."""
    return time.monotonic() + (TIMEOUT if timeout is None else timeout) * SLOWDOWN


def set_size(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def stty_g(fd):
    """What `stty -g` says about the terminal open on fd."""
    out = subprocess.run(["stty", "-g"], stdin=fd, capture_output=True, text=True, check=True)
    return out.stdout.strip()


def cpu_seconds(pid):
    """User plus system CPU time of a live process, from /proc."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def proc_state(pid):
    """The state letter of a process (R, S, Z, ...), or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def bytes_read(pid):
    """How many bytes the process has read so far (rchar in /proc/pid/io)."""
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    raise AssertionError("no rchar for pid %d" % pid)


def waiting(pid):
    """Whether the process sleeps in poll or select, waiting for input."""
    try:
        with open("/proc/%d/wchan" % pid) as f:
            polling = f.read().strip() in ("do_sys_poll", "do_select")
    except OSError:
        return False
    return polling and proc_state(pid) == "S"


def wait_waiting(pid, timeout=None):
    """Waits until the process sleeps waiting for input: what it does before
    that (after a start, or a SIGCONT) is done."""
    end = deadline(timeout)
    while not waiting(pid):
        if time.monotonic() >= end:
            raise Timeout("pid %d never waited for input (state %s)" % (pid, proc_state(pid)))
        time.sleep(0.005)


def wait_taken(pid, before, timeout=None):
    """Waits until the process has read more than `before` bytes and is back
    in poll, waiting for its next input: whatever it does for what it read
    is done by then (written to its terminal, if anything)."""
    end = deadline(timeout)
    while True:
        if waiting(pid) and bytes_read(pid) > before:
            return
        if time.monotonic() >= end:
            raise Timeout("pid %d never took its input (read %d bytes, %d before)"
                          % (pid, bytes_read(pid), before))
        time.sleep(0.005)


def children(pid):
    """The pids of pid's child processes."""
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(c) for c in f.read().split()]
    except FileNotFoundError:
        pass  # a kernel without that file: look through every process
    out = []
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        out.append(int(d))
            except OSError:
                pass
    return out


def wait_ended(pid, timeout=None, cpu=0.0):
    """Waits until pid has exited (gone, or a zombie not reaped yet); returns
    the CPU seconds it had used by the last look at it (`cpu` if it was gone
    before the first)."""
    end = deadline(timeout)
    while True:
        state = proc_state(pid)
        try:
            cpu = cpu_seconds(pid)  # a zombie keeps its final times
        except OSError:
            state = None
        if state in (None, "Z", "X"):
            return cpu
        if time.monotonic() >= end:
            raise Timeout("pid %d still running (state %s)" % (pid, state))
        time.sleep(0.005)


def end_children(parent, exe, timeout=2.0):
    """Ends those of parent's child processes that run the program `exe`,
    with SIGTERM (SIGKILL for one still there after `timeout` seconds), and
    waits until they have.

    For a program in a tmux pane under a shell: torn down with the pane, it
    would end while its shell ends, and a sanitizer's leak check, which stops
    the process while it looks, can then hang for good (the shell's exit
    orphans a process group with a stopped member, and the kernel continues
    it under the checker).
    """
    exe = os.path.realpath(exe)
    pids = []
    for pid in children(parent):
        try:
            if os.readlink("/proc/%d/exe" % pid) == exe:
                pids.append(pid)
        except OSError:
            pass
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
            os.kill(pid, signal.SIGCONT)  # a stopped job acts on it only once continued
        except ProcessLookupError:
            pass
    for pid in pids:
        try:
            wait_ended(pid, timeout)
        except Timeout:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


class Pty:
    """One run of a program on a fresh pseudo-terminal.

    The parent keeps the terminal side (slave) open as well, so its modes can
    be read after the program has gone, and so the program's exit does not
    hang up the terminal under the test.
    """

    def __init__(self, argv, term="xterm-256color", rows=25, cols=80, env=None,
                 controlling=True):
        """controlling=False runs the program in a session of its own without
        a controlling terminal: losing the terminal then sends no SIGHUP and
        the program only learns of it from its reads."""
        self.master, self.slave = os.openpty()
        set_size(self.slave, rows, cols)
        self.initial_modes = stty_g(self.slave)
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                       "HOME": os.environ.get("HOME", "/")}
        if term is not None:
            environment["TERM"] = term
        if env:
            environment.update(env)
        self.output = bytearray()
        self.status = None
        self.cpu = None  # CPU seconds the whole run took, once it has ended
        pid = os.fork()
        if pid == 0:  # child: the pty is all its standard streams
            try:
                os.close(self.master)
                os.setsid()
                if controlling:
                    fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                if self.slave > 2:
                    os.close(self.slave)
                os.execve(argv[0], argv, environment)
            finally:
                os._exit(127)
        self.pid = pid
        os.set_blocking(self.master, False)

    # Input.
    def write(self, data):
        os.write(self.master, data)

    # Output.
    def _drain(self, wait):
        """Takes in what the program wrote, waiting up to `wait` seconds."""
        if self.master is None:
            time.sleep(max(wait, 0))
            return False
        ready, _, _ = select.select([self.master], [], [], max(wait, 0))
        if not ready:
            return False
        try:
            chunk = os.read(self.master, 65536)
        except OSError as e:
            if e.errno in (errno.EAGAIN, errno.EIO):
                return False
            raise
        self.output += chunk
        return bool(chunk)

    def expect(self, data, timeout=None, start=0):
        """Waits until `data` appears in the output after offset `start`;
        returns the offset just past it."""
        end = deadline(timeout)
        while True:
            i = self.output.find(data, start)
            if i >= 0:
                return i + len(data)
            left = end - time.monotonic()
            if left <= 0:
                raise Timeout("no %r in output %r" % (data, bytes(self.output[-400:])))
            self._drain(min(left, 0.05))

    def take(self, wait=0.0):
        """Takes in what the program has written so far, waiting up to `wait`
        seconds for something to come; True if anything did."""
        got = False
        while self._drain(wait):
            got, wait = True, 0
        return got

    def settle(self, quiet=0.15, timeout=None):
        """Waits until the program has written nothing for `quiet` seconds
        (stretched by SLOWDOWN). Only for taking in an answer once something
        it must hold has come: a quiet terminal proves nothing."""
        end = deadline(timeout)
        quiet *= SLOWDOWN
        since = time.monotonic()
        while time.monotonic() < end:
            if self._drain(0.01):
                since = time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
        raise Timeout("output never settled")

    # The process.
    def poll(self):
        """Exit status if the program has ended (negative: killed by that
        signal), else None."""
        if self.status is None:
            pid, st, usage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                self.status = os.WEXITSTATUS(st) if os.WIFEXITED(st) else -os.WTERMSIG(st)
                self.cpu = usage.ru_utime + usage.ru_stime
        return self.status

    def wait_exit(self, timeout=None):
        """Waits for the program to end, reading its output meanwhile; returns
        its exit status."""
        end = deadline(timeout)
        while self.poll() is None:
            if time.monotonic() >= end:
                raise Timeout("still running; output %r" % bytes(self.output[-200:]))
            self._drain(0.002)
        while self._drain(0):
            pass
        return self.status

    def hang_up(self):
        """Closes the terminal's far end, as a terminal window that is closed
        does."""
        os.close(self.master)
        self.master = None

    def kill(self, sig):
        os.kill(self.pid, sig)

    def modes(self):
        return stty_g(self.slave)

    def close(self):
        if self.poll() is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            os.waitpid(self.pid, 0)
            self.status = -signal.SIGKILL
        for fd in (self.master, self.slave):
            if fd is None:
                continue
            try:
                os.close(fd)
            except OSError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
