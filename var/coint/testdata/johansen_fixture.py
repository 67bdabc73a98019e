#!/usr/bin/env python3
"""Writes johansen_fixture.csv, the project's small data set of the Johansen tests (standard
library only): three series of 90 observations from a seeded generator, Y1 and Y3 cointegrated
(Y1 = 2 + 0.8 Y3 + an AR(1) error), Y2 a separate random walk with drift. The peer figures on it
are made by johansen_fixture_cajo.R (urca's ca.jo) and johansen_fixture_gretl.inp (gretl).
Usage: python3 johansen_fixture.py (writes the file beside this script).
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "johansen_fixture.csv")


def write_fixture():
    rng = random.Random(20261214)
    n = 90
    y1, y2, y3 = [], [], []
    a, b, u = 0.0, 0.0, 0.0
    for t in range(n):
        b += rng.gauss(0.0, 1.0)
        a += rng.gauss(0.0, 1.0) + 0.1
        u = 0.4 * u + rng.gauss(0.0, 0.5)
        y1.append(2.0 + 0.8 * b + u)
        y2.append(a)
        y3.append(b)
    with open(FIXTURE, "w") as f:
        f.write("Y1,Y2,Y3\n")
        for t in range(n):
            f.write("%.6f,%.6f,%.6f\n" % (y1[t], y2[t], y3[t]))


if __name__ == "__main__":
    write_fixture()
