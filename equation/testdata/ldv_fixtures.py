#!/usr/bin/env python3
"""ldv_fixtures.py: the data of the binary, ordered and count, and censored model tests.

Draws binary_fixture.csv, ordered_count_fixture.csv and censored_fixture.csv from Python's
Mersenne Twister with fixed seeds (plain Python 3, standard library only; the regressors rounded
to six decimals so that each CSV holds the exact values fitted). The reference numbers of each
data set are R's: binary_reference.R, ordered_count_reference.R and censored_reference.R.

- binary: 400 observations of x1 (standard normal, Box-Muller) and x2 (uniform on 0..3);
  y = 1 when 0.3 + 0.9 x1 - 0.7 x2 + a logistic draw is positive;
- ordered and count: 500 observations of x1, x2 as above; an ordered y in 0, 1, 2 (the index
  0.8 x1 - 0.5 x2 plus a logistic draw cut at -1.3 and -0.2), y2 the same categories coded 1,
  3, 7, and a count yc drawn from a Poisson distribution whose mean exp(0.4 + 0.3 x1 - 0.25 x2)
  is mixed by a gamma draw of mean 1 and variance 0.5;
- censored: 400 observations of x1, x2 as above; the latent y* = -0.1 + x1 + 0.5 x2 + 1.2 e
  with e standard normal; Y = max(0, y*); limits LO (-0.6 .. -0.2) and HI (1.6 .. 2.4) per
  observation and YC = y* kept between them; DL = 1 where YC = LO, DR = 1 where YC = HI.

Run from this folder: python3 ldv_fixtures.py
"""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def normal_and_uniform(rng):
    u1, u2 = rng.random(), rng.random()
    x1 = float("%.6f" % (math.sqrt(-2.0 * math.log(1.0 - u1)) * math.cos(2.0 * math.pi * u2)))
    x2 = float("%.6f" % (3.0 * rng.random()))
    return x1, x2


def binary():
    rng = random.Random(20261214)
    rows = []
    for _ in range(400):
        x1, x2 = normal_and_uniform(rng)
        u = rng.random()
        y = 1 if 0.3 + 0.9 * x1 - 0.7 * x2 + math.log(u / (1.0 - u)) > 0.0 else 0
        rows.append("%d,%.6f,%.6f" % (y, x1, x2))
    return ["y,x1,x2"] + rows


def ordered_count():
    rng = random.Random(20261215)
    rows = []
    for _ in range(500):
        x1, x2 = normal_and_uniform(rng)
        u = rng.random()
        latent = 0.8 * x1 - 0.5 * x2 + math.log(u / (1.0 - u))
        y = 0 if latent < -1.3 else (1 if latent < -0.2 else 2)
        mean = math.exp(0.4 + 0.3 * x1 - 0.25 * x2) * rng.gammavariate(2.0, 0.5)
        # Poisson draw by multiplying uniforms (Knuth).
        limit, count, product = math.exp(-mean), 0, rng.random()
        while product > limit:
            count += 1
            product *= rng.random()
        rows.append("%d,%d,%d,%.6f,%.6f" % (y, [1, 3, 7][y], count, x1, x2))
    return ["y,y2,yc,x1,x2"] + rows


def censored():
    rng = random.Random(20261215)
    rows = []
    for _ in range(400):
        x1, x2 = normal_and_uniform(rng)
        u3, u4 = rng.random(), rng.random()
        e = math.sqrt(-2.0 * math.log(1.0 - u3)) * math.cos(2.0 * math.pi * u4)
        ystar = float("%.6f" % (-0.1 + 1.0 * x1 + 0.5 * x2 + 1.2 * e))
        lo = float("%.6f" % (-0.6 + 0.4 * rng.random()))
        hi = float("%.6f" % (1.6 + 0.8 * rng.random()))
        y = max(0.0, ystar)
        yc = min(max(lo, ystar), hi)
        rows.append("%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%d,%d"
                    % (y, x1, x2, lo, hi, yc, 1 if yc == lo else 0, 1 if yc == hi else 0))
    return ["Y,X1,X2,LO,HI,YC,DL,DR"] + rows


def main():
    for name, lines in (("binary_fixture.csv", binary()),
                        ("ordered_count_fixture.csv", ordered_count()),
                        ("censored_fixture.csv", censored())):
        with open(os.path.join(HERE, name), "w") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
