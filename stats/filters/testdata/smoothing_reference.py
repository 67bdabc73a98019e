#!/usr/bin/env python3
"""Reference figures for exponential smoothing, plain Python (standard library only).

A transcription of the smoothing rules as the program documents them: the starting values, the
one-step recursions of the five methods with the per-cycle renormalised seasonal factors, the
grid and line search (single and double smoothing) and the grid and pattern search (Holt-Winters).
Each case runs over a range longer than its sample, so that the forecasts beyond the sample are
checked too. Writes smoothing_reference.txt: per case the parameters, the sum of squared
residuals, the final level and trend, the seasonal factors of the last cycle, every fitted value
and forecast, and the number of recursion passes.

Usage: python3 smoothing_reference.py > smoothing_reference.txt
"""
import csv
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def column(name, field):
    with open(os.path.join(HERE, name)) as f:
        return [float(row[field]) for row in csv.DictReader(f)]


class Fit:
    def __init__(self, y, extra, method, cycles, given):
        self.y = list(y) + [None] * extra  # the range: the sample, then the forecast periods
        self.n = len(y)
        self.method = method
        self.c = cycles if method in "MA" else 0
        self.k = {"S": 1, "D": 1, "N": 2, "M": 3, "A": 3}[method]
        self.given = list(given)
        self.fitted = [None] * len(self.y)
        self.seas = [0.0] * (len(self.y) + self.c)
        self.best = [-1.0, -1.0, -1.0]
        self.trial = [0.0, 0.0, 0.0]
        self.best_ms = 1e37
        self.level0 = self.trend0 = 0.0
        self.level = self.trend = 0.0
        self.passes = 0

    def run(self, mode):
        if mode < 2 and all(self.trial[i] == self.best[i] for i in range(self.k)):
            return False
        self.passes += 1
        a, b = self.trial[0], self.trial[1]
        g = self.trial[2] if a < 1 else 0.0
        L, T = self.level0, self.trend0
        c = self.c
        s = self.seas
        if self.method == "D":
            if a == 1:
                raise ZeroDivisionError
            kk = a / (1 - a)
            s1 = L - T * (1 - a) / a
            s2 = s1 - T * (1 - a) / a
        ss = 0.0
        acc = 0.0
        since = 0
        for t in range(self.n):
            y = self.y[t]
            if self.method == "D":
                f = (kk + 2) * s1 - (kk + 1) * s2
                s1 = a * y + (1 - a) * s1
                s2 = a * s1 + (1 - a) * s2
            else:
                f = L + T
                prev = L
                if self.method == "S":
                    L = a * y + (1 - a) * L
                elif self.method == "N":
                    L = (1 - a) * (L + T) + a * y
                    T = b * (L - prev) + (1 - b) * T
                elif self.method == "M":
                    f = s[t] * f
                    L = (1 - a) * (L + T) + a * y / s[t]
                    T = b * (L - prev) + (1 - b) * T
                    s[t + c] = g * y / L + (1 - g) * s[t]
                    acc += s[t + c]
                else:
                    f = s[t] + f
                    L = a * (y - s[t]) + (1 - a) * (L + T)
                    T = b * (L - prev) + (1 - b) * T
                    s[t + c] = g * (y - L) + (1 - g) * s[t]
                    acc += s[t + c]
            if c:
                since += 1
                if since == c:
                    m = acc / c
                    for j in range(c):
                        if self.method == "M":
                            s[t + c - j] *= 1 / m
                        else:
                            s[t + c - j] -= m
                    acc = 0.0
                    since = 0
            self.fitted[t] = f
            ss += (y - f) ** 2
        ms = ss / self.n
        better = ms < self.best_ms
        if better:
            self.best_ms = ms
            self.best = list(self.trial)
            self.best[2] = g
            self.level, self.trend = (s1, s2) if self.method == "D" else (L, T)
        if mode == 2 and c:
            for t in range(self.n - since, self.n):
                s[t + c] = s[t]
        return better

    def exponential(self):
        n = self.n
        h = (n + 1) // 2 if n > 2 else n
        if self.method == "S":
            self.level0 = sum(self.y[:h]) / h
            self.trend0 = 0.0
        else:
            xs = range(1, h + 1)
            mx = sum(xs) / h
            my = sum(self.y[:h]) / h
            sxy = sum((x - mx) * (v - my) for x, v in zip(xs, self.y[:h]))
            sxx = sum((x - mx) ** 2 for x in xs)
            # The same sums in the program's raw-moment form.
            sx = float(sum(xs))
            sy = sum(self.y[:h])
            sxx2 = float(sum(x * x for x in xs))
            sxy2 = sum(x * v for x, v in zip(xs, self.y[:h]))
            slope = (h * sxy2 - sx * sy) / (h * sxx2 - sx * sx)
            self.trend0 = slope
            self.level0 = (sy - slope * sx) / h
        if self.given[0] > 0:
            self.trial[0] = self.given[0]
        else:
            a = 0.1
            while a <= 0.91:
                self.trial[0] = a
                self.run(0)
                a += 0.1
            d = 0.05001
            while abs(d) >= 0.001:
                tr = self.best[0] + d
                if tr <= 0:
                    tr = 0.001
                elif tr >= 1:
                    tr = 0.999
                self.trial[0] = tr
                ok = tr != self.best[0] and self.run(1)
                if not ok:
                    d = -d if d > 0 else 0.2 * abs(d)
            self.trial[0] = self.best[0]
        self.run(2)
        a = self.best[0]
        if self.method == "S":
            for t in range(self.n, len(self.y)):
                self.fitted[t] = self.level
        else:
            kk = 1e20 if a == 1 else a / (1 - a)
            s1, s2 = self.level, self.trend
            for t in range(self.n, len(self.y)):
                m = t - (self.n - 1)
                self.fitted[t] = s1 * (2 + m * kk) - s2 * (1 + m * kk)
            self.level, self.trend = 2 * s1 - s2, kk * (s1 - s2)

    def holt_winters(self):
        n, c = self.n, self.c
        cp = 1 if self.method == "N" else c
        h = n // cp * cp
        if self.method == "N" and h > 2:
            h = h // 2 + 1
        blocks = h // cp
        means = [sum(self.y[j * cp:(j + 1) * cp]) / cp for j in range(blocks)]
        self.trend0 = (means[-1] - means[0]) / (h - cp) if blocks >= 2 else 0.0
        mid = (cp + 1) / 2.0
        self.level0 = means[0] - mid * self.trend0
        if c:
            s = self.seas
            for j in range(blocks):
                base = means[j] - mid * self.trend0
                for l in range(c):
                    base += self.trend0
                    y = self.y[j * c + l]
                    s[l] += y / base if self.method == "M" else y - base
            for l in range(c):
                s[l] /= blocks
            m = sum(s[:c]) / c
            for l in range(c):
                s[l] = s[l] / m if self.method == "M" else s[l] - m
        direction = [0.0, 0.0, 0.0]
        free = [False, False, False]
        for i in range(self.k):
            if self.given[i] >= 0:
                self.trial[i] = self.given[i]
            else:
                self.trial[i] = 0.1
                free[i] = True
                direction[i] = 1.0
        self.run(1)
        grid_a = [0.1 + 0.2 * i for i in range(5)]
        grid_b = [0.1 + 0.2 * i for i in range(4)]
        # The grid points as a running sum of steps of 0.2, as the search takes them.
        def steps(start, bound):
            out, v = [], start
            while v <= bound:
                out.append(v)
                v += 0.2
            return out
        grid_a, grid_b = steps(0.1, 0.91), steps(0.1, 0.71)
        if free[0] and free[1]:
            for a in grid_a:
                for b in grid_b:
                    self.trial[0], self.trial[1] = a, b
                    self.run(1)
        elif free[0]:
            for a in grid_a:
                self.trial[0] = a
                self.run(1)
        elif free[1]:
            for b in grid_b:
                self.trial[1] = b
                self.run(1)
        d = 0.04001
        step = [0.0, 0.0, 0.0]
        while d >= 0.01:
            while True:
                before = self.best_ms
                self.trial = list(self.best)
                for i in range(self.k):
                    v = d * direction[i]
                    tries = 0
                    while tries < 2 and v != 0:
                        self.trial[i] = self.best[i] + v
                        if not 0 <= self.trial[i] <= 1:
                            direction[i] = -direction[i]
                            v = -v
                            self.trial[i] = self.best[i] + v
                        if self.run(1):
                            break
                        if tries == 0:
                            direction[i] = -direction[i]
                            v = -v
                        else:
                            v = 0.0
                        tries += 1
                    self.trial[i] = self.best[i]
                    step[i] = v
                while True:
                    for i in range(self.k):
                        self.trial[i] = min(max(self.trial[i] + step[i], 0.0), 1.0)
                    if not self.run(1):
                        break
                if not self.best_ms < before:
                    break
            d /= 2
        self.trial = list(self.best)
        self.run(2)
        L, T = self.level, self.trend
        s = self.seas
        for t in range(self.n, len(self.y)):
            L += T
            if c:
                s[t + c] = s[t]
            self.fitted[t] = L if self.method == "N" else (L * s[t] if self.method == "M" else L + s[t])

    def fit(self):
        if self.method in "SD":
            self.exponential()
        else:
            self.holt_winters()
        return self


def report(name, fit):
    print("case", name)
    print("params", " ".join(repr(v) for v in fit.best[:fit.k]))
    print("ssr", repr(fit.n * fit.best_ms))
    print("level", repr(fit.level))
    print("trend", repr(fit.trend))
    print("passes", fit.passes)
    if fit.c:
        print("seasonals", " ".join(repr(fit.seas[t + fit.c]) for t in range(fit.n - fit.c, fit.n)))
    print("fitted", " ".join(repr(v) for v in fit.fitted))


nile = column("nile.csv", "flow")
air = column("airpass.csv", "passengers")
cases = [
    ("nile_s_0.3", nile, 10, "S", 0, (0.3, -1, -1)),
    ("nile_s", nile, 10, "S", 0, (-1, -1, -1)),
    ("nile_d", nile, 10, "D", 0, (-1, -1, -1)),
    ("nile_d_0.2", nile, 10, "D", 0, (0.2, -1, -1)),
    ("nile_n_0.5_0.2", nile, 10, "N", 0, (0.5, 0.2, -1)),
    ("nile_n", nile, 10, "N", 0, (-1, -1, -1)),
    ("air_m", air, 24, "M", 12, (-1, -1, -1)),
    ("air_a_0.2_0.1_0.3", air, 24, "A", 12, (0.2, 0.1, 0.3)),
    ("air_a", air, 24, "A", 12, (-1, -1, -1)),
    ("air_m_gamma_open", air, 24, "M", 12, (0.3, 0.05, -1)),
    ("air_a_first_130", air[:130], 0, "A", 12, (-1, -1, -1)),
]
for name, y, extra, method, c, given in cases:
    report(name, Fit(y, extra, method, c, given).fit())
