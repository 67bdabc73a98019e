#!/usr/bin/python3
"""Limiting upper tails of Kuiper's V and Watson's U2 in 40-digit arithmetic (mpmath).

Made with mpmath 1.2.1 (Debian python3-mpmath); rerun from this folder with
    /usr/bin/python3 kuiper_watson_mpmath.py
Writes kuiper_watson_mpmath.csv: statistic, x, tail.
- Kuiper (Kuiper 1960; Stephens 1970): P(V > x) = 2 sum_k (4 k^2 x^2 - 1) exp(-2 k^2 x^2).
- Watson (Watson 1961): P(U2 > x) = 2 sum_k (-1)^(k-1) exp(-2 k^2 pi^2 x).
The sums run over k = 1, 2, ... until the terms vanish at 40 digits (mpmath's nsum).
"""
import csv

import mpmath

mpmath.mp.dps = 40


def kuiper(x):
    x = mpmath.mpf(x)
    return 2 * mpmath.nsum(lambda k: (4 * k * k * x * x - 1) * mpmath.exp(-2 * k * k * x * x),
                           [1, mpmath.inf])


def watson(x):
    x = mpmath.mpf(x)
    return 2 * mpmath.nsum(lambda k: (-1) ** (k - 1) * mpmath.exp(-2 * k * k * mpmath.pi ** 2 * x),
                           [1, mpmath.inf])


with open("kuiper_watson_mpmath.csv", "w", newline="") as f:
    out = csv.writer(f)
    out.writerow(["statistic", "x", "tail"])
    for x in ("0.8", "1.0", "1.2", "1.5", "1.62", "1.747", "2.001", "2.5", "3.0", "4.0"):
        out.writerow(["V", x, mpmath.nstr(kuiper(x), 20)])
    for x in ("0.02", "0.05", "0.08", "0.1", "0.152", "0.187", "0.267", "0.4", "0.6", "1.0"):
        out.writerow(["U2", x, mpmath.nstr(watson(x), 20)])
