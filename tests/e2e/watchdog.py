"""Ends the tmux servers a test script started, and the programs in them,
once the script has gone without ending them itself: killed by ctest at its
time-out (with SIGKILL, which nothing can catch), or by Ctrl-C.

Started by harness.py with a pipe for standard input, on which the script
writes "+socket<TAB>program" for each tmux server before it starts it and
"-socket" once it has ended it. End of file is the script gone, with its copy
of the pipe: every server still listed is ended then, the program first (as
Tmux.close does, see ptydrive.end_children).
"""

import os
import subprocess
import sys

import harness
import ptydrive


def end_server(socket, program):
    tmux = ["tmux", "-L", socket]
    panes = subprocess.run(tmux + ["list-panes", "-a", "-F", "#{pane_pid}"],
                           capture_output=True, text=True).stdout.split()
    for pane in panes:
        try:
            ptydrive.end_children(int(pane), program)
        except OSError:
            pass
    subprocess.run(tmux + ["kill-server"], capture_output=True)
    try:
        os.unlink(harness.socket_path(socket))
    except OSError:
        pass


def main():
    # Out of the script's tree of processes, which ctest kills whole; the
    # parent's exit tells the script the watchdog is in place.
    if os.fork():
        os._exit(0)
    live = {}
    for line in sys.stdin.buffer:
        line = line.decode().rstrip("\n")
        if line.startswith("+"):
            socket, program = line[1:].split("\t", 1)
            live[socket] = program
        elif line.startswith("-"):
            live.pop(line[1:], None)
    for socket, program in live.items():
        end_server(socket, program)


if __name__ == "__main__":
    main()
