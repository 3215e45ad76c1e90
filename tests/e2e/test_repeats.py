"""Long runs of the same loop through the real binary's screens: start over,
do another, change speeds, the other-device path and back. Every round must
show the same screens as the first.

Usage: python3 test_repeats.py path/to/korvalen
"""

import unittest

import harness
from screens import A, B, C, D, E, J, Z, Session, time_keys


class Repeats(unittest.TestCase):
    """The same loop run many times shows the same screens every time."""

    def test_start_over_from_screen_z_200_times(self):
        with Session() as s:
            s.walk("user9", "z")
            for _ in range(200):
                s.send("F2")
                s.expect(J)
                s.send("1")
                s.expect(Z)

    def test_do_another_200_times(self):
        # Alternating a calculated programme with one that fits at the
        # shorter speed, so no slot keeps a value from the round before.
        fits = E("9", "00:00", "02:03", "02:03")
        split = E("9", "01:03", "01:42", "02:45")
        with Session() as s:
            s.walk("computer", "e")
            for i in range(200):
                s.send("F7")
                s.expect(D("9"))
                s.send(*time_keys("02:03" if i % 2 == 0 else "02:45"))
                s.expect(fits if i % 2 == 0 else split)

    def test_change_speeds_and_start_over_100_times(self):
        with Session() as s:
            s.walk("user9", "e")
            for _ in range(100):
                s.send("F6")
                s.expect(A)
                s.send("9")
                s.expect(D("9"))
                s.send(*time_keys("02:45"))
                s.expect(E("9", "01:03", "01:42", "02:45"))
                s.send("F2")
                s.expect(J)
                s.send("1", "1")
                s.expect(D("9"))
                s.send(*time_keys("02:45"))
                s.expect(E("9", "01:03", "01:42", "02:45"))

    def test_other_device_and_back_100_times(self):
        with Session() as s:
            s.walk("other", "e")
            for _ in range(100):
                s.send("F7")
                s.expect(D("3", "00:30", "01:30", other=True))
                s.send("F7")
                s.expect(C("00:30", other=True))
                s.send("F7")
                s.expect(B(other=True))
                s.send("F7")
                s.expect(J)
                s.send("3")
                s.expect(B(other=True))
                # A screen at a time: more than 15 keys at once would
                # overflow the type-ahead on a slow run.
                s.send(*time_keys("00:30"))
                s.expect(C("00:30", other=True))
                s.send(*time_keys("01:30"))
                s.expect(D("3", "00:30", "01:30", other=True))
                s.send(*time_keys("01:00"))
                s.expect(E("3", "00:45", "00:15", "01:00", "00:30", "01:30", other=True))


if __name__ == "__main__":
    harness.main(needs=["tmux"])
