#!/usr/bin/python3
"""Digamma and trigamma in 50-digit arithmetic (mpmath's psi(0, x) and psi(1, x)), rounded to
the nearest double: the reference of the special-function tests, across the recurrence's edge
near 10, tiny and large arguments.

Made with mpmath 1.2.1 (Debian python3-mpmath); rerun from this folder with
    /usr/bin/python3 polygamma_mpmath.py
Writes polygamma_reference.csv: x, digamma, trigamma.
"""
import csv

import mpmath

mpmath.mp.dps = 50
POINTS = ["1e-06", "0.001", "0.1", "0.5", "1", "1.5", "2", "2.5", "3.7", "4.71707972654", "8.4",
          "8.6", "16.1275169636", "25", "100", "1000", "123456.5"]

with open("polygamma_reference.csv", "w", newline="") as f:
    out = csv.writer(f, lineterminator="\n")
    out.writerow(["x", "digamma", "trigamma"])
    for x in POINTS:
        # The double nearest the text, as the tests pass it.
        v = mpmath.mpf(float(x))
        out.writerow([x, repr(float(mpmath.psi(0, v))), repr(float(mpmath.psi(1, v)))])
