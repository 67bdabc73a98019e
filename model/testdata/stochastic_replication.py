#!/usr/bin/env python3
"""Stochastic solve of a one-equation model, repeated with the standard library alone.

Annual 1961-2000, t = year - 1960, x = t/10 + sin(t), y = 1 + 0.5 y(-1) + x + 0.3 sin(t^2)
from y = 1 in 1961. Model "y = 1 + 0.5*y(-1) + x" with "@INNOV Y 0.5"; RNDSEED(TYPE=MT) 12345;
SMPL 1991 2000; SOLVEOPT(S=A, R=1000); SOLVE.

The rules transcribed: MT19937 with its first published seeding (69069 LCG, high halves), the
tempered word times 2^-32; normals by the polar method, the second of each pair kept; the
innovation covariance over "1961  1990" (residual products summed where they exist, divided by
the residual count), scaled to the specified S.E. 0.5, its square-root factor
sqrt(lambda) * eigenvector (1 for a single equation); per repetition and period one normal draw;
the dynamic solution y_t = (1 + 0.5 y_{t-1} + x_t) + e_t from the actual 1990 value. Means,
S.D.s by (sum x^2 - mean n mean) / n, P-square bounds (p = 0.025, seven markers) and, for
"Calc from entire sample", Hazen quantiles (R type 5) of the paths.

Usage: stochastic_replication.py [constant]   (default constant 1)
Prints per year: mean, S.D., upper and lower P-square bound, upper and lower Hazen quantile,
and the S.D. from the deviations from the mean (two passes), which stays exact at large levels.
"""
import math
import sys

# ---- MT19937, first published seeding ----
class MT:
    def __init__(self, seed):
        self.mt = [0] * 624
        s = seed & 0xffffffff
        for i in range(624):
            self.mt[i] = s & 0xffff0000
            s = (69069 * s + 1) & 0xffffffff
            self.mt[i] |= (s & 0xffff0000) >> 16
            s = (69069 * s + 1) & 0xffffffff
        self.index = 624
        self.cached = None

    def uniform(self):
        mt = self.mt
        if self.index >= 624:
            for k in range(624):
                y = (mt[k] & 0x80000000) | (mt[(k + 1) % 624] & 0x7fffffff)
                mt[k] = mt[(k + 397) % 624] ^ (y >> 1) ^ (0x9908b0df if y & 1 else 0)
            self.index = 0
        y = mt[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9d2c5680
        y ^= (y << 15) & 0xefc60000
        y ^= y >> 18
        return (y & 0xffffffff) * 2.0 ** -32

    def normal(self):
        if self.cached is not None:
            c = self.cached
            self.cached = None
            return c
        while True:
            a = 2 * self.uniform() - 1
            b = 2 * self.uniform() - 1
            s = a * a + b * b
            if s < 1:
                break
        f = math.sqrt(-2 * math.log(s) / s)
        self.cached = b * f
        return a * f


def p2_bounds(values, p):
    inc = [0, p / 2, p, 0.5, 1 - p, 1 - p / 2, 1]
    H = [0.0] * 7
    P = [0] * 7
    count = 0
    for x in values:
        if count < 7:
            if count == 0:
                H[0] = x
                P[0] = 1
            else:
                slot = count
                while slot > 0 and x < H[slot - 1]:
                    H[slot] = H[slot - 1]
                    slot -= 1
                H[slot] = x
                P[count] = count + 1
            if count == 6:
                w = min((0.5 - p) * 2.331002331002331, 0.99)
                H[2] = w * H[0] + (1 - w) * H[3]
                H[1] = (H[0] + H[2]) / 2
                H[4] = w * H[6] + (1 - w) * H[3]
                H[5] = (H[4] + H[6]) / 2
            count += 1
            continue
        j = 0
        while j < 7 and not (x < H[j]):
            j += 1
        if j == 0:
            H[0] = x
            for i in range(1, 7):
                P[i] += 1
        elif j == 7:
            H[6] = x
            P[6] += 1
        else:
            for i in range(j, 7):
                P[i] += 1
        for i in range(1, 6):
            d = (i + 1) + (count - 6) * inc[i] - P[i]
            if not ((d >= 1 and P[i + 1] - P[i] > 1) or (d <= -1 and P[i] - P[i - 1] > 1)):
                continue
            s = 1 if d > 0 else -1
            pm, pi, pp = float(P[i - 1]), float(P[i]), float(P[i + 1])
            q = H[i] + s / (pp - pm) * ((pi - pm + s) * (H[i + 1] - H[i]) / (pp - pi)
                                        + (pp - pi - s) * (H[i] - H[i - 1]) / (pi - pm))
            if not (H[i - 1] < q < H[i + 1]):
                q = H[i] + s * (H[i + s] - H[i]) / float(P[i + s] - P[i])
            H[i] = q
            P[i] += s
        count += 1
    if count < 7:
        return float("nan"), float("nan")
    return H[4], H[2]


def hazen(values, q):
    v = sorted(values)
    f = len(v) * q + 0.5
    m = math.floor(f)
    frac = f - m
    if frac == 0:
        return v[m - 1]
    return (1 - frac) * v[m - 1] + frac * v[m]


def main():
    constant = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
    years = list(range(1961, 2001))
    x = {yr: (yr - 1960) / 10 + math.sin(yr - 1960) for yr in years}
    y = {1961: constant}
    for yr in years[1:]:
        t = yr - 1960
        y[yr] = constant + 0.5 * y[yr - 1] + x[yr] + 0.3 * math.sin(t * t)
    # Innovation covariance over 1961-1990: 1961 has no lagged y.
    residuals = [y[yr] - (constant + 0.5 * y[yr - 1] + x[yr]) for yr in range(1962, 1991)]
    v = sum(r * r for r in residuals) / len(residuals)
    scale = 0.5 / math.sqrt(v)
    S = v * (scale * scale)
    F = math.sqrt(S) * 1.0
    rng = MT(12345)
    R = 1000
    solve = list(range(1991, 2001))
    paths = {yr: [] for yr in solve}
    for _ in range(R):
        prev = y[1990]
        for yr in solve:
            e = F * rng.normal()
            prev = (constant + 0.5 * prev + x[yr]) + e
            paths[yr].append(prev)
    for yr in solve:
        values = paths[yr]
        total = 0.0
        squares = 0.0
        for value in values:
            total += value
            squares += value * value
        mean = total / R
        var = (squares - mean * R * mean) / R
        sd = math.sqrt(var) if var >= 0 else float("nan")
        upper, lower = p2_bounds(values, 0.025)
        exact_mean = math.fsum(values) / R
        stable = math.sqrt(math.fsum((value - exact_mean) ** 2 for value in values) / R)
        print(yr, repr(mean), repr(sd), repr(upper), repr(lower),
              repr(hazen(values, 0.975)), repr(hazen(values, 0.025)), repr(stable))


if __name__ == "__main__":
    main()
