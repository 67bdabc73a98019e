#!/usr/bin/env python3
"""Writes the TSD fixtures of foreign/tsd/tsd_format_test.cpp and tsd_commands_test.cpp.

Every block is laid out here from the format's own table: a first line of the name
(cut to 16 and padded) and the description; a second line of 16 blanks, the source
padded to 16, the stamp "MM/DD/YYHHMM", the start and end dates padded to 8 and the
frequency field; then the values five to a line, each '% 15.8E' % v (a value whose
exponent takes three digits '% 15.7E' % v, so that it keeps 15 characters), NA as
1.0E+15, lines ending CR LF. The stamp is the moment the tests give their series:
2026-03-05 14:07:09 UTC, seen in UTC.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = "03/05/261407"
NA = None


def value_field(v):
    if v is NA:
        v = 1.0e15
    text = '% 15.8E' % v
    if len(text) > 15:
        text = '% 15.7E' % v
    assert len(text) == 15, text
    return text


def block(name, start, end, field, values, description="", source=""):
    lines = [name[:16].ljust(16) + description[:64]]
    lines.append(" " * 16 + source[:16].ljust(16) + STAMP + start.ljust(8) + end.ljust(8) + field)
    for at in range(0, len(values), 5):
        lines.append("".join(value_field(v) for v in values[at:at + 5]))
    return "".join(line + "\r\n" for line in lines)


def write(name, text):
    with open(os.path.join(HERE, name), "w", newline="") as out:
        out.write(text)


# A quarterly workfile 1990Q1-1992Q4 with the series the writer test makes, in
# name order; ALLNA (NA throughout) has no block.
write("writer_quarterly.tsd",
      block("ABCDEFGHIJKLMNOPQRST", "199204", "199204", "Q0 0", [42.0]) +
      block("BIG", "199001", "199002", "Q0 0", [1e200, -5e-324]) +
      block("FIVE", "199001", "199101", "Q0 0", [1, 2, 3, 4, 5], description="five values") +
      block("SIX", "199003", "199104", "Q0 0", [1.5, NA, NA, 2.5, -3.25e-7, 123456789.123],
            source="hand"))

# Five-day data from Monday 1 January 2024; seven-day data from Saturday 6 January 2024.
write("writer_fiveday.tsd", block("X", "20240101", "20240103", "D0 0         0111110", [1, 2, 3]))
write("writer_sevenday.tsd",
      block("Y", "20240106", "20240107", "D0 0         1111111", [0.5, 0.25]))

# A monthly and a quarterly series in one file: TSDLOAD refuses it, TSDFETCH merges both.
write("mixed.tsd",
      block("M", "199001", "199006", "M0 0", [1, 2, 3, 4, 5, 6]) +
      block("Q", "199001", "199002", "Q0 0", [10, 20]))

# The golden files of tests/foreign/tsd.prg (compared by tests/foreign/tsd_files.sh with the
# stamp columns 33-44 masked, here "MM/DD/YYHHMM"): a quarterly workfile 1990Q1-1991Q4 with
# X = 1 .. 8 but NA in 1990Q3, ONE = 2.5 in 1991Q2 alone and Y = 0, 0.5, ..., 3.5, saved
# whole (ONE, X, Y by name), and X stored alone.
STAMP = "MM/DD/YYHHMM"
TESTS = os.path.join(HERE, "..", "..", "..", "tests", "foreign")
x_block = block("X", "199001", "199104", "Q0 0", [1, 2, NA, 4, 5, 6, 7, 8])
with open(os.path.join(TESTS, "tsd_out.tsd"), "w", newline="") as out:
    out.write(block("ONE", "199102", "199102", "Q0 0", [2.5]) + x_block +
              block("Y", "199001", "199104", "Q0 0", [k / 2 for k in range(8)]))
with open(os.path.join(TESTS, "tsd_two.tsd"), "w", newline="") as out:
    out.write(x_block)
