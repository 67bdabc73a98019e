#!/usr/bin/env python3
"""Writes date_pairs.csv: calendar facts for the date record's tests.

Each row holds two dates between 1801 and 2199, the signed number of days from
the first to the second and the weekday of each (Monday = 0), all computed with
Python's datetime (proleptic Gregorian calendar), independently of the C++ code.
A few fixed rows cover the century years whose February has 28 days (1900,
2100) and the one that has 29 (2000). Run once; the CSV is kept beside it:

    python3 core/dates/testdata/make_date_fixture.py > core/dates/testdata/date_pairs.csv
"""
import datetime
import random
import sys

FIXED = [
    ((1900, 2, 28), (1900, 3, 1)),
    ((1899, 12, 31), (1901, 1, 1)),
    ((2000, 2, 28), (2000, 3, 1)),
    ((2100, 2, 28), (2100, 3, 1)),
    ((1801, 1, 1), (2199, 12, 31)),
    ((2199, 12, 31), (1801, 1, 1)),
    ((1996, 1, 1), (1996, 3, 1)),
    ((1994, 2, 14), (1800, 3, 1)),
]


def random_date(rng):
    first = datetime.date(1801, 1, 1).toordinal()
    last = datetime.date(2199, 12, 31).toordinal()
    return datetime.date.fromordinal(rng.randint(first, last))


def text(date):
    return f"{date.month}/{date.day:02d}/{date.year}"


def main():
    rng = random.Random(20240501)
    pairs = [(datetime.date(*a), datetime.date(*b)) for a, b in FIXED]
    pairs += [(random_date(rng), random_date(rng)) for _ in range(300)]
    out = sys.stdout
    out.write("first,second,days,first_weekday,second_weekday\n")
    for a, b in pairs:
        out.write(f"{text(a)},{text(b)},{(b - a).days},{a.weekday()},{b.weekday()}\n")


if __name__ == "__main__":
    main()
