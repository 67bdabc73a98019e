#!/usr/bin/env python3
"""Data of the ARMA estimation tests (equation/arma_estimation_test.cpp): seeded normal draws
(random.Random(seed).gauss, standard library only) made into an MA(2) regression (yma on x), an
AR(1) SAR(4) series (yq), an ARMA(1,1) series (yarma) and an AR(1) regression with an
endogenous regressor and two instruments (yiv, xe, z1, z2). Writes arma_estimation_data.csv
beside itself; arma_estimation_reference.R estimates on it. Rerun with
    /usr/bin/python3 arma_estimation_data.py
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def generate(seed, count):
    draw = random.Random(seed)
    return [draw.gauss(0.0, 1.0) for _ in range(count)]


def main():
    count = 240
    a = generate(61, count + 10)
    b = generate(62, count + 10)
    c = generate(63, count + 10)
    d = generate(64, count + 10)
    one = [1.0] * count
    # x and two instruments that move with it.
    z1 = [c[t] for t in range(count)]
    z2 = [d[t] for t in range(count)]
    x = [0.8 * z1[t] + 0.5 * z2[t] + 0.3 * b[t] for t in range(count)]
    # MA(2) errors about 1 + 0.5 x.
    yma = [1.0 + 0.5 * x[t] + a[t + 2] + 0.4 * a[t + 1] + 0.3 * a[t] for t in range(count)]
    # AR(1) SAR(4): (1 - 0.5 L)(1 - 0.4 L^4) v = a about 2.
    v = [0.0] * count
    for t in range(count):
        v[t] = a[t] + 0.5 * (v[t - 1] if t >= 1 else 0) + 0.4 * (v[t - 4] if t >= 4 else 0) \
            - 0.2 * (v[t - 5] if t >= 5 else 0)
    yq = [2.0 + v[t] for t in range(count)]
    # ARMA(1,1): (1 - 0.6 L) v = (1 + 0.3 L) a about 3.
    v = [0.0] * count
    for t in range(count):
        v[t] = a[t + 1] + 0.3 * a[t] + 0.6 * (v[t - 1] if t >= 1 else 0)
    yarma = [3.0 + v[t] for t in range(count)]
    # AR(1) errors with x endogenous: the error enters x too.
    v = [0.0] * count
    for t in range(count):
        v[t] = a[t] + 0.5 * (v[t - 1] if t >= 1 else 0)
    xe = [x[t] + 0.4 * a[t] for t in range(count)]
    yiv = [1.0 + 0.7 * xe[t] + v[t] for t in range(count)]

    with open(os.path.join(HERE, "arma_estimation_data.csv"), "w") as out:
        out.write("x,z1,z2,yma,yq,yarma,xe,yiv\n")
        for t in range(count):
            out.write(",".join(repr(col[t]) for col in (x, z1, z2, yma, yq, yarma, xe, yiv)) + "\n")



main()
