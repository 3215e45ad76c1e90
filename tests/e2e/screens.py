"""What korvalen's screens look like, row for row, and the ways through them.

Shared by the end-to-end tests of the screen flow, the navigation keys and the
help keys. A Screen is the whole 80x25 pane as tmux shows it (trailing blanks
dropped, field cells that still hold NUL shown as blanks) plus the cursor,
both counted from 1. Row 1, the banner line, is left to the Session: it holds
the banner as the first screen showed it and expects the same on every screen.
"""

import harness

ROWS = 25
COLS = 80


def shown(time):
    """'02:45' as a time line shows it: the leading zero of the hours blanked."""
    hours, minutes = time.split(":")
    if hours[0] == "0":
        hours = " " + hours[1]
    return hours + ":" + minutes


def put(line, col, text):
    """`line` with `text` written from column `col` (counted from 1)."""
    line = line.ljust(col - 1 + len(text))
    return (line[:col - 1] + text + line[col - 1 + len(text):]).rstrip()


class Screen:
    def __init__(self, rows=None, cursor=None, name="?"):
        self.rows = list(rows) if rows is not None else [None] + [""] * (ROWS - 1)
        self.cursor = cursor
        self.name = name

    def at(self, row, col, text):
        """A copy with `text` written at row, col."""
        s = Screen(self.rows, self.cursor, self.name)
        s.rows[row - 1] = put(s.rows[row - 1], col, text)
        return s

    def row(self, row, text):
        """A copy with row `row` replaced by `text` as a whole."""
        s = Screen(self.rows, self.cursor, self.name)
        s.rows[row - 1] = text.rstrip()
        return s

    def cur(self, row, col):
        return Screen(self.rows, (row, col), self.name)

    def __repr__(self):
        return "<screen %s>" % self.name


def _screen(name, keyline, cursor, cells):
    s = Screen(name=name).row(2, keyline)
    for row, col, text in cells:
        s = s.at(row, col, text)
    return s.cur(*cursor)


# Keys the program holds typed ahead while a message pauses; more than that
# and the oldest waiting ones are dropped.
TYPE_AHEAD = 15

# Texts that tell the screens apart, for tests that look for one among
# others (in a pane, or in the bytes written to a terminal).
MARK_J = "i will record on a ..."
MARK_J_LAST = "reel-to-reel, etc.)"  # the last text screen j writes
MARK_Z = "enter number (1 or 2):"
MARK_A = "enter number (0-9):"
MARK_B = "could record for a maximum of"  # screens b and c
MARK_D = "the total run time of the program"
MARK_E = "program total recording time"
MARK_HELP = "HELP SCREEN"
HELP_HEADING = " " * 34 + MARK_HELP  # row 1 of every help page
MSG_HINT = "tape:  see screen line 2"  # row 25 of a help page after a stray key

# Messages, as the program writes them.
MSG_J = "tape:  enter 1, 3, or esc"
MSG_Z = "tape:  enter 1, 2, f1, or <esc>"
MSG_A = "tape:  must be 0-9, f1, f7, f2, or <esc>"
MSG_BCD = ("tape:  enter number (0-9), <escape>, <backspace>, <tab>, <backtab>, ",
           "       <del>, <f6>, <f7>, or <enter>")
MSG_REQUIRED = "tape:  field is required"
MSG_NUMERIC = "tape:  field must be numeric"
MSG_MINUTES = "tape:  field must be 0-59"
ERROR_ROW = {"j": 13, "z": 13, "a": 18, "b": 13, "c": 13, "d": 7}

HINT = (5, 33, "puzzled?  hit f1")
EQUALS = "=" * COLS

KEYS_ZA = "esc-exit  f1-help  f7-prev scrn  f2-start over  "
KEYS_BCD = "esc-exit  f6-change recording speeds  f7-prev scrn  f2-start over"
KEYS_BC_OTHER = "esc-exit  f7-prev scrn  f2-start over"
KEYS_D_OTHER = "esc-exit  f7-do another  f7-prev screen  f2-start over"
KEYS_E = "esc-exit  f6-chg recording speeds  f7-do another  f7-prev scrn  f2-start over"
KEYS_E_OTHER = "esc-exit  f7-do another  f7-prev screen  f2-start over"

# The ten combinations: shorter maximum, longer maximum, longer label,
# shorter label.
COMBINATIONS = {
    "0": ("02:02", "04:04", "  OPTIMAL LP", "  OPTIMAL SP"),
    "4": ("02:00", "04:00", " STANDARD LP", " STANDARD SP"),
    "1": ("04:04", "06:06", " OPTIMAL SLP", "  OPTIMAL LP"),
    "5": ("04:00", "06:00", "STANDARD SLP", " STANDARD LP"),
    "2": ("02:02", "06:06", " OPTIMAL SLP", "  OPTIMAL SP"),
    "6": ("02:00", "06:00", "STANDARD SLP", " STANDARD SP"),
    "3": ("00:00", "00:00", "      LONGER", "     SHORTER"),
    "7": ("02:03", "04:06", "    EXACT LP", "    EXACT SP"),
    "8": ("04:06", "06:09", "   EXACT SLP", "    EXACT LP"),
    "9": ("02:03", "06:09", "   EXACT SLP", "    EXACT SP"),
}
LONGER, SHORTER = COMBINATIONS["3"][2], COMBINATIONS["3"][3]

J = _screen("j", "esc-exit", (11, 65), [
    (8, 16, "i will record on a ..."),
    (10, 18, "1 -- vcr (videocasette recorder)"),
    (11, 18, "3 -- other device (dvd, cd, reel-to-reel, etc.)"),
])

Z = _screen("z", KEYS_ZA, (11, 53), [
    HINT,
    (8, 21, "1 -- computer will pick recording speeds"),
    (9, 21, "2 -- user will pick recording speeds"),
    (11, 29, "enter number (1 or 2):"),
])

A = _screen("a", KEYS_ZA, (16, 39), [
    HINT,
    (8, 19, "i will use a standard (t-120) videocasette"),
    (9, 19, "and this combination of recording speeds:"),
    (11, 6, "0 - optimal sp & lp"), (11, 31, "4 - standard sp & lp"), (11, 57, "7 - exact sp & lp"),
    (12, 6, "1 - optimal lp & slp"), (12, 31, "5 - standard lp & slp"), (12, 57, "8 - exact lp & slp"),
    (13, 6, "2 - optimal sp & slp"), (13, 31, "6 - standard sp & slp"), (13, 57, "9 - exact sp & slp"),
    (14, 6, "3 - other speeds or non-standard videocasette"),
    (16, 19, "enter number (0-9):"),
])

_MAXIMUM_LINE = "could record for a maximum of    hours and    minutes.  <hit enter>"


def B(other=False):
    return _screen("b-other" if other else "b", KEYS_BC_OTHER if other else KEYS_BCD, (12, 31), [
        (4, 1, "you will record a single program at two different speeds, a longer speed "),
        (5, 1, "and a shorter speed.  the shorter speed has the shorter maximum recording"),
        (6, 1, "time."),
        (8, 1, "for videocasettes, sp is shorter than lp.  lp is shorter than slp."),
        (9, 1, "for dvd's, the 2-hour speed is shorter than the 4-hour speed"),
        (11, 1, "if you recorded the ENTIRE videocasette/dvd/cd at the SHORTER speed, you "),
        (12, 1, _MAXIMUM_LINE),
    ])


def maximum_line(label, time):
    return " " * 15 + label + " speed maximum recording time = " + shown(time)


def C(shorter, other=False, label=SHORTER):
    """Screen c after a shorter maximum `shorter` ('hh:mm')."""
    return _screen("c-other" if other else "c", KEYS_BC_OTHER if other else KEYS_BCD, (12, 31), [
        (4, 1, "you will record a single program at two different speeds, a shorter speed "),
        (5, 1, "and a longer speed.  the longer speed has the longer maximum recording"),
        (6, 1, "time."),
        (8, 1, "for videocasettes, slp is longer than lp.  lp is longer than sp."),
        (9, 1, "for dvd's, the 4-hour speed is longer than the 2-hour speed"),
        (11, 1, "if you recorded the ENTIRE videocasette/dvd/cd at the LONGER speed, you "),
        (12, 1, _MAXIMUM_LINE),
        (16, 1, EQUALS),
        (22, 1, maximum_line(label, shorter)),
    ])


def D(combination, shorter=None, longer=None, other=False):
    """Screen d with the labels of `combination` and the maxima of the plan
    (those of the combination unless given)."""
    sm, lm, conl, cons = COMBINATIONS[combination]
    return _screen("d-other" if other else "d", KEYS_D_OTHER if other else KEYS_BCD, (6, 19), [
        (5, 16, "the total run time of the program i want to record"),
        (6, 16, "is    hours and    minutes.  <hit enter>"),
        (13, 1, EQUALS),
        (17, 1, maximum_line(conl, longer or lm)),
        (19, 1, maximum_line(cons, shorter or sm)),
    ])


def E(combination, longer_rec, shorter_rec, total, shorter=None, longer=None, other=False):
    """The results screen: times as 'hh:mm'."""
    sm, lm, conl, cons = COMBINATIONS[combination]
    return _screen("e-other" if other else "e", KEYS_E_OTHER if other else KEYS_E, (19, 65), [
        (6, 24, conl + " speed recording time = " + shown(longer_rec)),
        (8, 24, cons + " speed recording time = " + shown(shorter_rec)),
        (13, 1, EQUALS),
        (15, 29, "program total recording time = " + shown(total)),
        (17, 1, maximum_line(conl, longer or lm)),
        (19, 1, maximum_line(cons, shorter or sm)),
    ])


def time_keys(time):
    """The keys that type 'hh:mm' into the hours and minutes fields and submit."""
    hours, minutes = time.split(":")
    return list(hours) + ["Tab"] + list(minutes) + ["Enter"]


class Step:
    def __init__(self, name, keys, screen):
        self.name, self.keys, self.screen = name, list(keys), screen


# The four ways to the results, screen by screen: the keys that lead from the
# step before and the screen they lead to.
PATHS = {
    # user picks combination 3 and types the maxima on screens b and c
    "user3": [
        Step("j", [], J),
        Step("z", ["1"], Z),
        Step("a", ["2"], A),
        Step("b", ["3"], B()),
        Step("c", time_keys("01:40"), C("01:40")),
        Step("d", time_keys("04:10"), D("3", "01:40", "04:10")),
        Step("e", time_keys("03:20"), E("3", "02:47", "00:33", "03:20", "01:40", "04:10")),
    ],
    # user picks combination 9
    "user9": [
        Step("j", [], J),
        Step("z", ["1"], Z),
        Step("a", ["2"], A),
        Step("d", ["9"], D("9")),
        Step("e", ["2", "Tab", "4", "5", "Enter"], E("9", "01:03", "01:42", "02:45")),
    ],
    # the computer picks (the same plan as combination 9)
    "computer": [
        Step("j", [], J),
        Step("z", ["1"], Z),
        Step("d", ["1"], D("9")),
        Step("e", time_keys("02:45"), E("9", "01:03", "01:42", "02:45")),
    ],
    # other device: screens z and a are skipped, no F6 anywhere
    "other": [
        Step("j", [], J),
        Step("b", ["3"], B(other=True)),
        Step("c", time_keys("00:30"), C("00:30", other=True)),
        Step("d", time_keys("01:30"), D("3", "00:30", "01:30", other=True)),
        Step("e", time_keys("01:00"),
             E("3", "00:45", "00:15", "01:00", "00:30", "01:30", other=True)),
    ],
}


def step(path, name):
    for s in PATHS[path]:
        if s.name == name:
            return s
    raise KeyError((path, name))


class Session:
    """One run of korvalen in a tmux pane of its own, waiting on screen j."""

    def __init__(self, binary=None):
        self.t = harness.Tmux(binary or harness.BINARY)
        self.t.wait_text("i will record on a ...")
        self.t.wait_cursor(*J.cursor)
        self.banner = self.t.rows()[0]

    def expect(self, screen, timeout=None):
        """Waits for `screen`, the whole pane and the cursor; returns the rows."""
        rows = list(screen.rows)
        if rows[0] is None:
            rows[0] = self.banner
        try:
            return self.t.wait_screen(rows, screen.cursor, timeout)
        except harness.Timeout as e:
            raise harness.Timeout("waiting for %s: %s" % (screen.name, e)) from None

    def send(self, *keys):
        self.t.send_all(*keys)

    def walk(self, path, to, check=True):
        """From screen j along `path` to the screen named `to`, checking each
        screen on the way. Returns the Step reached."""
        for s in PATHS[path]:
            if s.keys:
                self.send(*s.keys)
            if check or s.name == to:
                self.expect(s.screen)
            if s.name == to:
                return s
        raise KeyError((path, to))

    def close(self):
        self.t.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
