#!/usr/bin/env python3
"""linear_fixtures.py: the data of the linear least-squares and polynomial distributed lag tests.

Draws least_squares_data.csv and polynomial_lags_data.csv from Python's Mersenne Twister with a
fixed seed (plain Python 3, standard library only). Every value is written with 17 significant
digits, so that it reads back to the same double; the R scripts that compute the reference
numbers (least_squares_reference.R, polynomial_lags_reference.R) check that they do.

- least squares, 20 observations: x1 ~ N(5, 2^2), x2 ~ N(0, 1), z1 = x1 + N(0, 0.5^2),
  z2 ~ N(1, 1.5^2), y = 1 + 0.8 x1 - 0.5 x2 + N(0, 1) (1 + |x2|), weights w ~ U(0.5, 1.5);
- polynomial lags, 40 observations: x ~ N(5, 2^2), z ~ N(1, 1) with observation 21 missing,
  y = 1.5 + N(0, 0.3^2) + 0.4 x + 0.7 x(-1) + 0.8 x(-2) + 0.6 x(-3) + 0.2 x(-4) (the lags that
  exist) + 0.5 z + 0.25 z(-1) - 0.1 z(-2) where those three exist.

Run from this folder: python3 linear_fixtures.py
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def text(v):
    return "NA" if v is None else "%.17g" % v


def write(name, columns):
    names = list(columns)
    with open(os.path.join(HERE, name), "w") as out:
        out.write(",".join(names) + "\n")
        for row in zip(*(columns[n] for n in names)):
            out.write(",".join(text(v) for v in row) + "\n")


def least_squares():
    rng = random.Random(20261213)
    n = 20

    def draw(scale, shift=0.0):
        return [float(repr(shift + scale * rng.gauss(0.0, 1.0))) for _ in range(n)]

    x1 = draw(2.0, 5.0)
    x2 = draw(1.0)
    z1 = [float(repr(a + 0.5 * rng.gauss(0, 1))) for a in x1]
    z2 = draw(1.5, 1.0)
    y = [float(repr(1.0 + 0.8 * a - 0.5 * b + rng.gauss(0, 1) * (1 + abs(b)))) for a, b in zip(x1, x2)]
    w = [float(repr(0.5 + rng.random())) for _ in range(n)]
    write("least_squares_data.csv", {"y": y, "x1": x1, "x2": x2, "z1": z1, "z2": z2, "w": w})


def polynomial_lags():
    rng = random.Random(20261213)
    n = 40
    x = [float(repr(5.0 + 2.0 * rng.gauss(0.0, 1.0))) for _ in range(n)]
    z = [float(repr(1.0 + rng.gauss(0.0, 1.0))) for _ in range(n)]
    z[20] = None
    true_lags = [0.4, 0.7, 0.8, 0.6, 0.2]
    y = []
    for t in range(n):
        value = 1.5 + 0.3 * rng.gauss(0.0, 1.0)
        value += sum(w * x[t - lag] for lag, w in enumerate(true_lags) if t - lag >= 0)
        if t >= 2 and z[t] is not None and z[t - 1] is not None and z[t - 2] is not None:
            value += 0.5 * z[t] + 0.25 * z[t - 1] - 0.1 * z[t - 2]
        y.append(float(repr(value)))
    write("polynomial_lags_data.csv", {"x": x, "z": z, "y": y})


if __name__ == "__main__":
    least_squares()
    polynomial_lags()
