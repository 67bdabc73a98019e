#!/usr/bin/env python3
"""Writes granger_fixture.csv, the data of the pairwise Granger causality tests.

Standard library only. Three series of 40 observations (A, B, W; W is NA in its first three
observations) from a seeded linear congruential generator, written with six decimals so that
the file holds exact decimal values: B follows the lagged A, W the lagged B. The peer figures of
the tests on them are made by granger_lmtest.R (lmtest's grangertest).
Usage: python3 granger_fixture.py (writes the file beside this script).
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
N = 40


def make_fixture():
    state = 20261214
    def uniform():
        nonlocal state
        state = (state * 1103515245 + 12345) % 2**31
        return state / 2**31 - 0.5
    a, b, c = [], [], []
    for t in range(N):
        ea, eb, ec = uniform(), uniform(), uniform()
        prev_a = a[-1] if a else 0.0
        prev_b = b[-1] if b else 0.0
        prev_c = c[-1] if c and c[-1] is not None else 0.0
        a.append(round(0.5 * prev_a + ea, 6))
        # B follows the lagged A, so A causes B.
        b.append(round(0.3 * prev_b + 0.8 * prev_a + eb, 6))
        c.append(None if t < 3 else round(0.2 * prev_c + 0.4 * prev_b + ec, 6))
    return {"A": a, "B": b, "W": c}


def write_fixture(series):
    with open(os.path.join(HERE, "granger_fixture.csv"), "w") as out:
        out.write("obs,A,B,W\n")
        for t in range(N):
            cells = ["NA" if series[name][t] is None else "%.6f" % series[name][t]
                     for name in ("A", "B", "W")]
            out.write("%d,%s\n" % (t + 1, ",".join(cells)))


if __name__ == "__main__":
    write_fixture(make_fixture())
