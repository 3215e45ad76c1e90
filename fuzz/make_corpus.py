#!/usr/bin/env python3
"""Writes the seed corpora of the two fuzz targets.

    fuzz/make_corpus.py [fuzz/corpus]
    fuzz/make_corpus.py --key-strings > tests/terminal_key_strings.h

corpus/program/: key sequences for korvalen_fuzz, one real session each (the
format is described at the top of program_fuzz.cpp). corpus/decoder/: byte
streams as terminals send them, for korvalen_decoder_fuzz (format at the top
of decoder_fuzz.cpp). corpus/command_line/: argument lists for
korvalen_command_line_fuzz. Running it again rewrites the same files.

--key-strings: the key capabilities of the terminal types in KEY_STRING_TERMS
(the function keys F1 to F12 and the other keys) as this machine's terminfo
describes them, as a C++ table for the decoder's unit tests and fuzz target.
"""
import os
import struct
import sys

# Keys as the keyboard delivers them: scan code high, character low.
ESC, ENTER, BS, TAB, STAB, DEL = 0x011B, 0x1C0D, 0x0E08, 0x0F09, 0x0F00, 0x5300
F1, F2, F3, F6, F7, F10 = 0x3B00, 0x3C00, 0x3D00, 0x4000, 0x4100, 0x4400
PGUP, PGDN, KP3, KP9, KP1 = 0x4900, 0x5100, 0x5133, 0x4939, 0x4F31
UP, HOME, CTRL_A, SHIFT_F1 = 0x4800, 0x4700, 0x1E01, 0x5400
ROW = {"1": 0x02, "2": 0x03, "3": 0x04, "4": 0x05, "5": 0x06, "6": 0x07, "7": 0x08, "8": 0x09,
       "9": 0x0A, "0": 0x0B, " ": 0x39, "x": 0x2D, "a": 0x1E, "q": 0x10, "\r": 0x1C, "\t": 0x0F,
       "\x1b": 0x01}
TICKS_PER_DAY = 1573040


def typed(text):
    return [ROW[c] << 8 | ord(c) for c in text]


def keys(*parts):
    out = []
    for p in parts:
        if isinstance(p, str):
            out += typed(p)
        elif isinstance(p, int):
            out.append(p)
        else:
            out += keys(*p)
    return out


def program_input(ks, control=0, start=None, ticks=None):
    """ticks: for clock modes 2 and 3, a list (one entry per key) of tick lists."""
    b = bytearray([control])
    if control & 3 == 1:
        b += struct.pack("<I", start)[:3]
    for i, k in enumerate(ks):
        b += struct.pack("<H", k)
        if control & 3 >= 2:
            t = ticks[i] if ticks and i < len(ticks) else []
            b.append(len(t))
            for v in t:
                b += struct.pack("<I", v)[:3] if control & 3 == 2 else bytes([v])
    return bytes(b)


# Ways to a screen from a fresh start.
TO_Z = "1"
TO_A = "12"
TO_D9 = "129"              # user picks combination 9
TO_D_COMPUTER = "11"
TO_B_OTHER = "3"
TO_C_OTHER = ("3", "1\t40\r")
TO_D_OTHER = ("3", "1\t40\r", "4\t10\r")
TO_B_COMBO3 = "123"
TO_E9 = (TO_D9, "2\t45\r")


def program_seeds():
    s = {}
    # The three paths to the results.
    s["path_computer"] = keys(TO_D_COMPUTER, "2\t45\r", ESC)
    s["path_user_combo9"] = keys(TO_E9, ESC)
    s["path_user_combo3"] = keys(TO_B_COMBO3, "1\t40\r", "4\t10\r", "3\t20\r", ESC)
    s["path_other_device"] = keys(TO_D_OTHER, "3\t20\r", ESC)
    for digit in "0124578":
        s["combo" + digit] = keys(TO_A, digit, "3\t0\r", F7, "4\t00\r", ESC)
    # The programme fits at the shorter speed; exactly the longer maximum; the largest values.
    s["fits_shorter"] = keys(TO_D9, "2\t03\r", F7, "0\t0\r", F7, "\t5\r", ESC)
    s["exactly_longer"] = keys(TO_D9, "6\t09\r", ESC)
    s["largest"] = keys(TO_B_COMBO3, "99\t58\r", "99\t59\r", "99\t59\r", F7, "99\t58\r", ESC)
    s["shorter_zero"] = keys(TO_B_OTHER, "0\t0\r", "4\t0\r", "0\t0\r", F7, "4\t0\r", F7, "\t1\r", ESC)
    # Help on z and a, with paging at both ends and hint keys.
    s["help_z"] = keys(TO_Z, F1, [PGDN] * 16, [PGUP] * 3, "x", ENTER, F1, PGUP, [PGUP] * 14, ESC, F1, ESC, ESC)
    s["help_a"] = keys(TO_A, F1, PGDN, PGDN, PGUP, PGUP, "5", ENTER, KP3, KP3, KP9, ESC, F1, ESC, "9", ESC)
    s["help_again_and_again"] = keys(TO_Z, [F1, PGDN, ESC] * 20, "2", [F1, PGDN, ESC] * 20, ESC)
    # F7, F6 and F2 on every screen of every path.
    s["nav_user"] = keys("1", F7, "1", "2", F7, "2", "3", F7, "3", "1\t0\r", F7, "3", "1\t0\r", "2\t0\r", F7,
                         "9", F7, "9", "2\t45\r", F7, "2\t45\r", F6, "9", "2\t45\r", F2, ESC)
    s["nav_user_f6"] = keys(TO_B_COMBO3, F6, "3", "1\t0\r", F6, "3", "1\t0\r", "2\t0\r", F6, "7", F6, "0",
                            "3\t0\r", F6, "1", F2, "1", F2, "12", F2, "123", F2, ESC)
    s["nav_computer"] = keys(TO_D_COMPUTER, F7, "1", "2\t45\r", F7, "2\t45\r", F6, "9", F7, F7, "1", "1",
                             F6, "4", F2, ESC)
    s["nav_other"] = keys("3", F7, "3", "1\t0\r", F7, "1\t0\r", "2\t0\r", F7, "2\t0\r", "1\t30\r", F7,
                          "1\t30\r", F6, F7, F6, F2, "3", F6, F2, ESC)
    s["start_over_many"] = keys([F2 if i % 2 else "1" for i in range(200)], ESC)
    # Refused keys on every screen.
    s["refused_j"] = keys("2", KP1, KP3, ENTER, F1, "x", 0x0033, 0xFFFF, 0x0000, ESC)
    s["refused_z"] = keys(TO_Z, "3", ENTER, TAB, BS, STAB, F6, F10, "x", 0x0032 | 0xFF00, ESC)
    s["refused_a"] = keys(TO_A, ENTER, TAB, BS, F6, "x", " ", CTRL_A, SHIFT_F1, DEL, "7", ESC)
    s["refused_bcd"] = keys(TO_B_COMBO3, "x", F1, F3, UP, HOME, "q", "1\t30\r", F1, "x", "4\t0\r",
                            F1, "a", 0x00FF, ESC)
    s["refused_other_f6"] = keys("3", F6, "1\t0\r", F6, "2\t0\r", F6, "1\t30\r", F6, "a", ENTER, F1, ESC)
    s["ignored_e"] = keys(TO_E9, "1", "x", F1, ENTER, TAB, DEL, BS, UP, KP3, ESC)
    # Field errors and editing.
    s["errors_b"] = keys(TO_B_COMBO3, ENTER, "3\t75\r", "\t\r", "x\t0\r", "\t", "5x\r", ESC)
    s["errors_c"] = keys(TO_B_COMBO3, "2\t0\r", "2\t0\r", "1\t59\r", "2\t1\r", ESC)
    s["errors_d"] = keys(TO_D9, ENTER, "6\t10\r", "10\t15\r", "\t60\r", ESC)
    s["editing"] = keys(TO_B_COMBO3, "123", BS, "5", BS, BS, DEL, DEL, TAB, "12", BS, DEL, STAB, STAB,
                        "1", DEL, TAB, "4", ENTER, "4\t0\r", "3\t0\r", ESC)
    s["editing_choices"] = keys(TO_Z, DEL, "3", DEL, "2", DEL, "x", DEL, "5", ESC)
    # Clocks: near midnight, given per key, monochrome display.
    near = TICKS_PER_DAY - 1
    err = keys("2", "x", TO_Z, "3", "3", "2", ENTER, "9", ENTER, ESC)
    s["clock_start_midnight"] = (err, 1, near, None)
    s["clock_per_key"] = (err, 2, None, [[near, 5, 7] if i % 2 else [100] for i in range(len(err))])
    s["clock_midnight_bytes"] = (err, 3, None, [[127, 0, 200] if i % 2 else [128, 128] for i in range(len(err))])
    s["monochrome"] = (keys(TO_E9, F2, TO_D_OTHER, "3\t20\r", ESC), 4, None, None)
    return s


# Terminal types whose key strings the decoder is tested and fuzzed with: the
# common emulators and multiplexers, the consoles, and the types whose
# function keys overlap the keypad (vt100, vt102), the mouse report (cons25),
# an unfinished CSI (mach) or whose Delete key sends DEL (cons25, sun).
KEY_STRING_TERMS = ("xterm", "xterm-r6", "xterm-vt220", "screen", "tmux", "linux", "rxvt",
                    "rxvt-unicode", "Eterm", "vt52", "vt100", "vt102", "vt220", "ansi", "pcansi",
                    "cygwin", "hurd", "wsvt25", "cons25", "sun", "mach", "mach-gnu")


def c_string(data):
    return '"' + "".join(chr(b) if 0x20 <= b < 0x7F and chr(b) not in '"\\?' else "\\%03o" % b
                         for b in data) + '"'


def is_key_cap(cap):
    """A key's capability: kf1 to kf12 (a PC keyboard has no more) and the
    other keys (km is a flag, not a key)."""
    if cap.startswith("kf"):
        return cap[2:].isdigit() and int(cap[2:]) <= 12
    return cap.startswith("k") and cap != "km"


def key_strings_header():
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
    from test_terminal import terminfo
    out = ["// Made by fuzz/make_corpus.py --key-strings from this machine's terminfo; do not edit.",
           "// The key capabilities of each terminal type, as `infocmp -1` gives them.",
           "#pragma once", "", "#include <span>", "", "namespace korvalen::testing {", "",
           "struct CapString {", "  const char* cap;", "  const char* bytes;", "};",
           "struct TerminalKeyStrings {", "  const char* term;", "  std::span<const CapString> caps;", "};", "",
           "// clang-format off"]
    names = []
    for term in KEY_STRING_TERMS:
        caps = terminfo(term)
        name = "k_" + "".join(c if c.isalnum() else "_" for c in term)
        names.append((term, name))
        out.append("inline constexpr CapString %s[] = {" % name)
        for cap in sorted(c for c in caps if is_key_cap(c)):
            out.append("    {\"%s\", %s}," % (cap, c_string(caps[cap])))
        out.append("};")
    out.append("")
    out.append("inline constexpr TerminalKeyStrings kTerminalKeyStrings[] = {")
    for term, name in names:
        out.append("    {\"%s\", %s}," % (term, name))
    out += ["};", "// clang-format on", "", "}  // namespace korvalen::testing", ""]
    return "\n".join(out)


NONE, FROM_INPUT, FILLER = 0, 1, 2


def learnt(term):
    """The control byte that has the decoder learn `term`'s key strings."""
    return 3 + KEY_STRING_TERMS.index(term)


def decoder_seeds():
    e = b"\x1b"
    T = b"\xff"  # timeout
    S = b"\xfb"  # stop taking keys, or take them again
    s = {}
    s["xterm_keys"] = (learnt("xterm"), e + b"OP" + e + b"OQ" + e + b"[17~" + e + b"[18~" + e + b"[3~" +
                       e + b"[Z" + e + b"[5~" + e + b"[6~" + e + b"[A" + e + b"OA" + e + b"[1;2P" + T)
    s["screen_keys"] = (learnt("screen"), e + b"OP" + e + b"[1~" + e + b"[4~" + e + b"[17~" + e + b"[18~" +
                        e + b"[Z" + T)
    s["linux_keys"] = (learnt("linux"), e + b"[[A" + e + b"[[B" + e + b"[[E" + e + b"[17~" + e + b"\t" +
                       e + b"[3~" + T)
    s["rxvt_keys"] = (learnt("rxvt"), e + b"[11~" + e + b"[12~" + e + b"[7~" + e + b"[8~" + e + b"[Z" + T)
    # kf5..kf10 on the keypad; F1 as ESC [ M and Delete as DEL; Delete as an
    # unfinished CSI; function keys ending in z.
    s["vt100_keys"] = (learnt("vt100"), b"".join(e + b"O" + bytes([c]) for c in b"PQRStuvlwxy") + b"\x7f" + T)
    s["cons25_keys"] = (learnt("cons25"), e + b"[M" + e + b"[M !!" + e + b"[N" + e + b"[R" + e + b"[S" +
                        b"\x7f\x08" + e + b"[Z" + e + b"[I" + e + b"[G" + T)
    s["sun_keys"] = (learnt("sun"), e + b"[224z" + e + b"[229z" + e + b"[230z" + b"\x7f" + e + b"[216z" +
                     e + b"[222z" + e + b"[M !!" + T)
    s["mach_keys"] = (learnt("mach"), e + b"[9" + e + b"[91" + e + b"OT" + e + b"OX" + e + b"OY" + b"\x7f" +
                      e + b"[" + T + e + b"[9" + T)
    s["keypad"] = (learnt("xterm"), b"".join(e + b"O" + bytes([c]) for c in b"pqrstuvwxy") + e + b"OM" +
                   e + b"Ok" + T)
    s["lone_esc"] = (NONE, e + T + e + e + T + e + b"[" + T + e + b"O" + T + e + b"x" + e + b"[1" + T)
    s["typing"] = (NONE, b"12\t45\r\x7f\x08\x01 3x" + T)
    s["type_ahead"] = (NONE, S + b"abcdefghijklmnopqrstuvwxyz0123456789" + e + T + S + S + e + b"[200~x" +
                       e + b"[201~" + b"1" * 20 + S)
    s["utf8"] = (NONE, "é£░ß€".encode() + b"\xc3" + T + b"\xe2\x96" + b"a" + b"\x80\xc0\xf5" + T)
    s["mouse"] = (learnt("xterm"), e + b"[M !!" + e + b"[M\xfd\xff\xfd\xfe\x1b" + e + b"[<0;12;5M" +
                  e + b"[<0;12;5m" + T)
    s["paste"] = (learnt("xterm"), e + b"[200~hello\x1b[A\x1b[201~x" + e + b"[200~" + T + b"abc" + T +
                  e + b"[201~" + T)
    s["paste_unended"] = (learnt("cons25"), e + b"[200~abc" + e + b"[20" + T + e + T + b"3" + T)
    s["paste_long"] = (FILLER, e + b"[200~" + b"\xfc" + e + b"[201" + b"\xfc" + e + b"[201~" + b"3" + T)
    s["overlong"] = (NONE, e + b"[" + b"1;" * 40 + b"~" + b"3" + T)
    s["learnt"] = (FROM_INPUT, bytes([2, 2]) + e + b"[Q" + bytes([0x00, 0x3C]) + bytes([3]) + e + b"OPx" +
                   bytes([0x00, 0x41]) + e + b"OPx" + e + b"OP" + T)
    # The known-sequence splice: every entry of the table, and the learnt
    # ones, once after a timeout.
    s["splice_all"] = (NONE, b"".join(b"\xfe" + bytes([k]) for k in range(80)))
    for term in ("linux", "vt100", "cons25", "sun", "mach"):
        s["splice_" + term] = (learnt(term), b"".join(b"\xfe" + bytes([k]) for k in range(120)))
    return s


def command_line_seeds():
    """Command lines for korvalen_command_line_fuzz: each argument ended by a
    NUL (format at the top of command_line_fuzz.cpp)."""
    lines = {
        "split_typical": ["--split", "2:03", "6:09", "2:45"],
        "split_fits": ["--split", "2:03", "6:09", "1:30"],
        "split_equal_longer": ["--split", "02:03", "06:09", "06:09"],
        "split_too_long": ["--split", "2:03", "6:09", "6:10"],
        "split_not_longer": ["--split", "2:03", "2:03", "1:00"],
        "split_minutes": ["--split", "2:60", "6:09", "2:45"],
        "split_largest": ["--split", "99:58", "99:59", "99:59"],
        "combination": ["--combination", "9", "2:45"],
        "combination_other": ["--combination", "3", "2:45"],
        "help": ["--help"],
        "version": ["-V"],
        "unknown": ["--bogus"],
        "malformed": ["--split", "2:03", "6:09", "245"],
        "missing": ["--split", "2:03"],
    }
    return {name: b"".join(a.encode() + b"\0" for a in args) for name, args in lines.items()}


def main():
    if sys.argv[1:] == ["--key-strings"]:
        sys.stdout.write(key_strings_header())
        return
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    for sub in ("program", "decoder", "command_line"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    for name, seed in program_seeds().items():
        ks, control, start, ticks = seed if isinstance(seed, tuple) else (seed, 0, None, None)
        with open(os.path.join(root, "program", name), "wb") as f:
            f.write(program_input(ks, control, start, ticks))
    for name, (control, data) in decoder_seeds().items():
        with open(os.path.join(root, "decoder", name), "wb") as f:
            f.write(bytes([control]) + data)
    for name, data in command_line_seeds().items():
        with open(os.path.join(root, "command_line", name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
