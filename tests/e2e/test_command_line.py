#!/usr/bin/env python3
"""korvalen with arguments: --help, --version, the split without the screens
and every way a command line is refused, run as a script would run it (no
terminal anywhere), and on a terminal that it must leave alone.

Usage: python3 test_command_line.py path/to/korvalen
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from ptydrive import SLOWDOWN, Pty  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
MANUAL = os.path.join(SOURCE, "doc", "korvalen.1")
README = os.path.join(SOURCE, "README.md")
SEE_HELP = " (see korvalen --help)\n"
RELEASE_LINE = "korvalen %s" % harness.RELEASE
# A development build adds which commit it was built from.
DEVELOPMENT = re.compile(re.escape(RELEASE_LINE) + r" \(development build, commit ([0-9a-f]{7})( with local changes)?\)")
BUILD_ID = os.path.join(SOURCE, "cmake", "build_id.cmake")


def git(*args, cwd=SOURCE):
    return subprocess.run(["git", "-C", cwd] + list(args), capture_output=True, text=True, timeout=30 * SLOWDOWN)


def check_version_line(test, line):
    """line is the release's own line, or a development build's naming a
    commit of this repository."""
    if line == RELEASE_LINE:
        return
    m = DEVELOPMENT.fullmatch(line)
    test.assertTrue(m, repr(line))
    test.assertEqual(git("cat-file", "-t", m.group(1)).stdout.strip(), "commit", line)


def clock(minutes):
    """A time as the screens show it: hours with a blank for a leading zero."""
    return "%2d:%02d" % divmod(minutes, 60)


def hm(hours, minutes):
    return hours * 60 + minutes


def results(longer, shorter, lr, sr, pt, lm, sm):
    """The results screen's five lines, labels and all, times in minutes."""
    return ("%s speed recording time = %s\n" % (longer, clock(lr))
            + "%s speed recording time = %s\n" % (shorter, clock(sr))
            + "program total recording time = %s\n" % clock(pt)
            + "%s speed maximum recording time = %s\n" % (longer, clock(lm))
            + "%s speed maximum recording time = %s\n" % (shorter, clock(sm)))


def split(lr, sr, pt, lm, sm):
    return results("LONGER", "SHORTER", lr, sr, pt, lm, sm)


def too_long(pt, lm):
    return ("tape:  you can't record a program %s long\n"
            "if your longer speed only records for %s\n" % (clock(pt), clock(lm)))


def not_longer(sm):
    return ("tape:  longer max recording time must be > than shorter max recording time\n"
            "shorter max recording time = %s\n" % clock(sm))


MINUTES = "tape:  field must be 0-59\n"


def minutes_of(time):
    return "korvalen: %s refused: minutes are 00-59\n" % time

# Every fixed combination with a run time of 4:00: labels, maxima and the
# split worked out by hand. 4:00 needs both speeds on the SP pairs and on
# the SP & SLP pairs, is the longer maximum of standard SP & LP, and fits at
# the shorter speed alone on every LP & SLP pair.
COMBINATIONS_AT_4_00 = (
    # N, longer label, shorter label, lm, sm, lr, sr
    ("0", "OPTIMAL LP", "OPTIMAL SP", hm(4, 4), hm(2, 2), hm(3, 56), 4),    # 4*122/122
    ("1", "OPTIMAL SLP", "OPTIMAL LP", hm(6, 6), hm(4, 4), 0, hm(4, 0)),    # fits
    ("2", "OPTIMAL SLP", "OPTIMAL SP", hm(6, 6), hm(2, 2), hm(2, 57), 63),  # 126*122/244
    ("4", "STANDARD LP", "STANDARD SP", hm(4, 0), hm(2, 0), hm(4, 0), 0),   # = longer max
    ("5", "STANDARD SLP", "STANDARD LP", hm(6, 0), hm(4, 0), 0, hm(4, 0)),  # = shorter max
    ("6", "STANDARD SLP", "STANDARD SP", hm(6, 0), hm(2, 0), hm(3, 0), 60),  # 120*120/240
    ("7", "EXACT LP", "EXACT SP", hm(4, 6), hm(2, 3), hm(3, 54), 6),        # 6*123/123
    ("8", "EXACT SLP", "EXACT LP", hm(6, 9), hm(4, 6), 0, hm(4, 0)),        # fits
    ("9", "EXACT SLP", "EXACT SP", hm(6, 9), hm(2, 3), hm(2, 56), 64),      # 129*123/246 = 64.5
)

# args, expected stdout, stderr, exit status
CASES = [
    # The split of two maxima and a run time.
    (["--split", "2:03", "6:09", "2:45"], split(63, 102, 165, 369, 123), "", 0),
    (["--split", "02:03", "06:09", "02:45"], split(63, 102, 165, 369, 123), "", 0),
    (["--split", "1:40", "4:10", "3:20"], split(167, 33, 200, 250, 100), "", 0),    # 33.33
    (["--split", "2:03", "6:09", "2:04"], split(2, 122, 124, 369, 123), "", 0),     # 122.5
    (["--split", "2:03", "6:09", "6:09"], split(369, 0, 369, 369, 123), "", 0),     # = longer
    (["--split", "2:03", "6:09", "2:03"], split(0, 123, 123, 369, 123), "", 0),     # = shorter
    (["--split", "2:03", "6:09", "1:30"], split(0, 90, 90, 369, 123), "", 0),       # fits
    (["--split", "2:03", "6:09", "0:00"], split(0, 0, 0, 369, 123), "", 0),
    (["--split", "0:00", "4:00", "0:01"], split(1, 0, 1, 240, 0), "", 0),
    (["--split", "99:58", "99:59", "99:59"], split(5999, 0, 5999, 5999, 5998), "", 0),
    (["--split", "2:00", "12:00", "10:30"], split(hm(10, 12), 18, 630, 720, 120), "", 0),
    # A fixed combination.
    (["--combination", "9", "2:45"],
     results("EXACT SLP", "EXACT SP", 63, 102, 165, 369, 123), "", 0),
] + [
    (["--combination", n, "4:00"], results(longer, shorter, lr, sr, 240, lm, sm), "", 0)
    for n, longer, shorter, lm, sm, lr, sr in COMBINATIONS_AT_4_00
] + [
    # Plans a screen refuses, with that screen's message.
    (["--split", "2:03", "6:09", "6:10"], "", too_long(370, 369), 1),
    (["--split", "2:03", "6:09", "10:15"], "", too_long(615, 369), 1),
    (["--combination", "7", "4:07"], "", too_long(247, 246), 1),
    (["--split", "2:03", "2:03", "1:00"], "", not_longer(123), 1),
    (["--split", "6:09", "2:03", "1:00"], "", not_longer(369), 1),
    (["--split", "0:00", "0:00", "0:00"], "", not_longer(0), 1),
    # --split names which of its times the screen refused; a run time
    # refused for its minutes after another refusal is not named.
    (["--split", "2:60", "6:09", "2:45"], "", MINUTES + minutes_of("SHORTER 2:60"), 1),
    (["--split", "2:03", "06:99", "2:45"], "", MINUTES + minutes_of("LONGER 06:99"), 1),
    (["--split", "2:03", "6:09", "2:60"], "", MINUTES + minutes_of("RUNTIME 2:60"), 1),
    (["--split", "2:60", "6:60", "9:99"], "", MINUTES + minutes_of("SHORTER 2:60"), 1),
    (["--split", "6:09", "2:03", "1:60"], "", not_longer(369), 1),
    (["--combination", "9", "2:75"], "", MINUTES, 1),
    # Command lines that make no sense.
    (["--bogus"], "", "korvalen: unknown option '--bogus'" + SEE_HELP, 2),
    (["-x"], "", "korvalen: unknown option '-x'" + SEE_HELP, 2),
    (["--"], "", "korvalen: unknown option '--'" + SEE_HELP, 2),
    (["--help=all"], "", "korvalen: unknown option '--help=all'" + SEE_HELP, 2),
    (["--SPLIT", "2:03", "6:09", "2:45"], "", "korvalen: unknown option '--SPLIT'" + SEE_HELP, 2),
    (["2:45"], "", "korvalen: unexpected argument '2:45'" + SEE_HELP, 2),
    # Arguments are shown on the one line, control codes escaped.
    (["--bo\ngus"], "", "korvalen: unknown option '--bo\\ngus'" + SEE_HELP, 2),
    (["--split", "2:03", "6:09", "2:45\t\x1b[2J\x7f"], "",
     "korvalen: malformed time '2:45\\t\\x1b[2J\\x7f' for RUNTIME; write H:MM or HH:MM" + SEE_HELP, 2),
    (["--combination", "\r", "2:45"], "",
     "korvalen: no combination '\\x0d'; N is one of 0-2, 4-9" + SEE_HELP, 2),
    (["-"], "", "korvalen: unexpected argument '-'" + SEE_HELP, 2),
    ([""], "", "korvalen: unexpected argument ''" + SEE_HELP, 2),
    (["--help", "x"], "", "korvalen: unexpected argument 'x' after --help" + SEE_HELP, 2),
    (["-h", "--version"], "", "korvalen: unexpected argument '--version' after -h" + SEE_HELP, 2),
    (["--version", "2"], "", "korvalen: unexpected argument '2' after --version" + SEE_HELP, 2),
    (["-V", "-V"], "", "korvalen: unexpected argument '-V' after -V" + SEE_HELP, 2),
    (["--split"], "",
     "korvalen: --split needs SHORTER LONGER RUNTIME; missing SHORTER LONGER RUNTIME" + SEE_HELP, 2),
    (["--split", "2:03"], "",
     "korvalen: --split needs SHORTER LONGER RUNTIME; missing LONGER RUNTIME" + SEE_HELP, 2),
    (["--split", "2:03", "6:09"], "",
     "korvalen: --split needs SHORTER LONGER RUNTIME; missing RUNTIME" + SEE_HELP, 2),
    (["--split", "2:03", "6:09", "2:45", "1:00"], "",
     "korvalen: unexpected argument '1:00' after --split" + SEE_HELP, 2),
    (["--combination"], "",
     "korvalen: --combination needs N RUNTIME; missing N RUNTIME" + SEE_HELP, 2),
    (["--combination", "9"], "",
     "korvalen: --combination needs N RUNTIME; missing RUNTIME" + SEE_HELP, 2),
    (["--combination", "9", "2:45", "x"], "",
     "korvalen: unexpected argument 'x' after --combination" + SEE_HELP, 2),
    (["--combination", "3", "2:45"], "",
     "korvalen: combination 3 is other speeds; give both maxima with --split" + SEE_HELP, 2),
] + [
    (["--combination", n, "2:45"], "",
     "korvalen: no combination '%s'; N is one of 0-2, 4-9" % n + SEE_HELP, 2)
    for n in ("10", "09", "x", "", " ", "-1", "\u00bd")
] + [
    (["--split", "2:03", "6:09", t], "",
     "korvalen: malformed time '%s' for RUNTIME; write H:MM or HH:MM" % t + SEE_HELP, 2)
    for t in ("245", "2", "2:5", "2:045", "123:00", ":45", "2:", ":", "", "2:4a", "a:45",
              "-1:00", "+2:45", "2.45", "2-45", " 2:45", "2:45 ", "2:45:00", "2::45",
              "\u0662:45")
] + [
    (["--split", "203", "6:09", "2:45"], "",
     "korvalen: malformed time '203' for SHORTER; write H:MM or HH:MM" + SEE_HELP, 2),
    (["--split", "2:03", "6h09", "2:45"], "",
     "korvalen: malformed time '6h09' for LONGER; write H:MM or HH:MM" + SEE_HELP, 2),
    (["--combination", "9", "165"], "",
     "korvalen: malformed time '165' for RUNTIME; write H:MM or HH:MM" + SEE_HELP, 2),
    # The first problem is the one named.
    (["--split", "x", "2:03", "y"], "",
     "korvalen: malformed time 'x' for SHORTER; write H:MM or HH:MM" + SEE_HELP, 2),
]


def shown_runs(lines):
    """The korvalen command lines a document shows as "$ korvalen ...", each
    with the lines shown after it (standard output and error as they appear)
    and the status a following "$ echo $?" shows (None when not shown). A last line
    "..." stands for the rest of the output."""
    runs = []
    for i, line in enumerate(lines):
        if not line.startswith("$ korvalen"):
            continue
        shown, status = [], None
        for after in lines[i + 1:]:
            if after.startswith("$ ") or after in ("```", ".EE"):
                break
            shown.append(after)
        rest = lines[i + 1 + len(shown):]
        if rest and rest[0] == "$ echo $?":
            status = int(lines[i + 2 + len(shown)])
        runs.append((line[len("$ korvalen"):].split(), shown, status))
    return runs


def environment():
    """A script's environment: no terminal type to look up."""
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}


def run(args, **kw):
    # A session of its own: no controlling terminal to fall back on.
    return subprocess.run([harness.BINARY] + args, stdin=subprocess.DEVNULL, capture_output=True,
                          env=environment(), start_new_session=True, timeout=10 * SLOWDOWN, **kw)


class CommandLines(unittest.TestCase):
    def test_each_command_line_gives_its_output_and_status(self):
        for args, out, err, status in CASES:
            with self.subTest(args=args):
                r = run(args)
                self.assertEqual((r.stdout.decode(), r.stderr.decode(), r.returncode),
                                 (out, err, status))

    def test_usage_errors_are_one_line_naming_the_help(self):
        # The rule behind the table's texts, held against what the program
        # writes: for the table's refused command lines and for others the
        # table does not hold, status 2, nothing on standard output, and one
        # line on standard error that names the help, control codes escaped.
        refused = [args for args, _, _, status in CASES if status == 2] + [
            ["--split", "2:03", "6:09", "2:45", "--bogus"],
            ["--combination", "9", "2:45", "--help"],
            ["-V", "--split"],
            ["--help", "--help"],
            ["-hV"],
            ["--version=1"],
            ["--split=", "2:03", "6:09", "2:45"],
            ["--split", "x", "y", "z", "w"],
            ["--combination", "12345678901234567890", "1:00"],
            ["--split", "2:03", "6:09", "99:99:99"],
            ["\x1b[2J"],
            ["--split", "2:03", "6:09", "\r\n2:45"],
            ["x" * 300],
        ]
        for args in refused:
            with self.subTest(args=args):
                r = run(args)
                err = r.stderr.decode()
                self.assertEqual((r.returncode, r.stdout), (2, b""))
                self.assertTrue(err.startswith("korvalen: ") and err.endswith(SEE_HELP), repr(err))
                self.assertFalse(any(c < " " or c == "\x7f" for c in err[:-1]), repr(err))

    def test_version_is_the_release_of_the_banner_and_the_manual_page(self):
        for option in ("--version", "-V"):
            with self.subTest(option=option):
                r = run([option])
                self.assertEqual((r.stderr, r.returncode), (b"", 0))
                self.assertEqual(r.stdout.count(b"\n"), 1, r.stdout)
                check_version_line(self, r.stdout.decode().rstrip("\n"))
        with open(MANUAL) as f:
            header = next(line for line in f if line.startswith(".TH "))
        self.assertIn('"korvalen %s"' % harness.RELEASE, header)

    def test_documents_show_what_the_program_says(self):
        with open(README) as f:
            readme = f.read().splitlines()
        with open(MANUAL) as f:
            manual = [line.replace("\\-", "-") for line in f.read().splitlines()]
        for name, lines, least in (("README.md", readme, 5), ("korvalen.1", manual, 4)):
            runs = shown_runs(lines)
            self.assertGreaterEqual(len(runs), least, name)
            for args, shown, status in runs:
                with self.subTest(document=name, args=args):
                    r = run(args)
                    said = (r.stdout + r.stderr).decode().splitlines()
                    if args in (["--version"], ["-V"]) and said:
                        # The documents show the release's line.
                        said[0] = DEVELOPMENT.sub(RELEASE_LINE, said[0])
                    if shown and shown[-1] == "...":
                        shown, said = shown[:-1], said[:len(shown) - 1]
                    elif not shown:
                        said = []  # shown without its output
                    self.assertEqual(said, shown)
                    if status is not None:
                        self.assertEqual(r.returncode, status)

    def test_help_shows_every_form_and_the_manual_page(self):
        long, short = run(["--help"]), run(["-h"])
        self.assertEqual((long.returncode, long.stderr), (0, b""))
        self.assertEqual(long.stdout, short.stdout)
        self.assertEqual(short.returncode, 0)
        text = long.stdout.decode()
        for form in ("--split SHORTER LONGER RUNTIME", "--combination N RUNTIME", "--help",
                     "-h", "--version", "-V", "H:MM", "HH:MM", "Esc", "man korvalen"):
            self.assertIn(form, text)
        self.assertEqual([line for line in text.splitlines() if len(line) > 79], [],
                         "lines longer than 79 columns")

    def test_works_through_pipes_and_files(self):
        with tempfile.TemporaryFile() as out:
            r = subprocess.run(["bash", "-c", '"$0" --split 2:03 6:09 2:45 | cat', harness.BINARY],
                               stdin=subprocess.PIPE, stdout=out, stderr=subprocess.PIPE,
                               env=environment(), timeout=10 * SLOWDOWN)
            out.seek(0)
            self.assertEqual((out.read().decode(), r.returncode),
                             (split(63, 102, 165, 369, 123), 0))
        r = subprocess.run(["bash", "-c", '"$0" --version | head -1', harness.BINARY],
                           capture_output=True, env=environment(), timeout=10 * SLOWDOWN)
        check_version_line(self, r.stdout.decode().rstrip("\n"))

    def test_output_that_cannot_be_written_is_an_error(self):
        with open("/dev/full", "wb") as full:
            r = subprocess.run([harness.BINARY, "--help"], stdout=full, stderr=subprocess.PIPE,
                               env=environment(), timeout=10 * SLOWDOWN)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"standard output", r.stderr)


class BuildId(unittest.TestCase):
    """Which build --version names, from the state of the sources."""

    def build_id(self, source):
        out = os.path.join(source, "build_id.h")
        subprocess.run(["cmake", "-DSOURCE=" + source, "-DRELEASE=16", "-DOUT=" + out, "-P", BUILD_ID],
                       check=True, capture_output=True, timeout=60 * SLOWDOWN)
        with open(out) as f:
            return f.read()

    def test_release_tag_development_commit_and_local_changes(self):
        with tempfile.TemporaryDirectory() as d:
            self.assertEqual(self.build_id(d), '#define KORVALEN_BUILD ""\n', "sources outside git")
            for args in (["init", "-q"], ["config", "user.email", "t@example.test"], ["config", "user.name", "t"]):
                git(*args, cwd=d)
            with open(os.path.join(d, "f"), "w") as f:
                f.write("1")
            git("add", "f", cwd=d)
            git("commit", "-qm", "one", cwd=d)
            commit = git("rev-parse", "--short=7", "HEAD", cwd=d).stdout.strip()
            cases = [
                ([], "development build, commit %s" % commit),
                (["tag", "-a", "v15", "-m", "15"], "development build, commit %s" % commit),
                (["tag", "-a", "v16", "-m", "16"], ""),
            ]
            for step, build in cases:
                with self.subTest(step=step):
                    if step:
                        git(*step, cwd=d)
                    self.assertEqual(self.build_id(d), '#define KORVALEN_BUILD "%s"\n' % build)
            with open(os.path.join(d, "f"), "w") as f:
                f.write("2")
            self.assertEqual(self.build_id(d),
                             '#define KORVALEN_BUILD "development build, commit %s with local changes"\n' % commit)


class OnATerminal(unittest.TestCase):
    def test_arguments_leave_the_terminal_alone(self):
        # Run from a terminal, the answers are plain lines: no screen is
        # started, no mode is changed, nothing but the text is written.
        for args, out, err, status in (
                (["--split", "2:03", "6:09", "2:45"], split(63, 102, 165, 369, 123), "", 0),
                (["--split", "2:03", "6:09", "6:10"], "", too_long(370, 369), 1),
                (["--bogus"], "", "korvalen: unknown option '--bogus'" + SEE_HELP, 2)):
            with self.subTest(args=args), Pty([harness.BINARY] + args) as p:
                self.assertEqual(p.wait_exit(), status)
                self.assertEqual(p.modes(), p.initial_modes)
                written = bytes(p.output).decode()
                self.assertNotIn("\x1b", written)
                self.assertEqual(written, (out + err).replace("\n", "\r\n"))


if __name__ == "__main__":
    harness.main()
