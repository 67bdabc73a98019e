#!/usr/bin/env python3
"""Reference EDF statistics on the committed fixtures, computed with the Python standard library only.

For each case the data are sorted, z_i = F(x_(i)) is taken from the closed-form distribution
function at the given parameters, and the statistics follow their textbook definitions:
D+ = max(i/n - z_i), D- = max(z_i - (i-1)/n), V = D+ + D-, W2 = 1/(12n) + sum (z_i - (2i-1)/(2n))^2,
U2 = W2 - n (mean z - 1/2)^2, A2 = -n - (1/n) sum (2i-1) [ln z_i + ln(1 - z_(n+1-i))].
The adjusted forms are the published modifications for each case (Stephens): the normal with both
parameters estimated, the exponential with the scale estimated, the extreme-value case with both
estimated (the Weibull test of -ln x, whose z are one minus the Weibull z in reverse order), and
the fully specified normal and uniform(0, 1) cases.

Parameters: Nile's mean and standard deviation (divisor n - 1), or 900 and 170 as given; the Weibull maximum-likelihood
estimates of precip from ml_reference.csv; the exponential estimates of precip (origin = the
smallest value, scale = mean - smallest) on the 69 values above the smallest; the uniform with both
ends estimated (the 68 values strictly between the smallest and largest, rescaled to [0, 1]).

Writes edf_reference.csv (case,name,value). Run from this folder: python3 edf_reference.py
"""
import csv
import math


def column(name):
    with open(name) as f:
        rows = f.read().split()[1:]
    return [float(r) for r in rows]


def statistics(z):
    z = sorted(z)
    n = len(z)
    dplus = max(0.0, max((i + 1) / n - zi for i, zi in enumerate(z)))
    dminus = max(0.0, max(zi - i / n for i, zi in enumerate(z)))
    w2 = 1 / (12 * n) + math.fsum((zi - (2 * i + 1) / (2 * n)) ** 2 for i, zi in enumerate(z))
    u2 = w2 - n * (math.fsum(z) / n - 0.5) ** 2
    a2 = -n - math.fsum((2 * i + 1) * (math.log(z[i]) + math.log(1 - z[n - 1 - i]))
                        for i in range(n)) / n
    return {"n": n, "dplus": dplus, "dminus": dminus, "d": max(dplus, dminus),
            "v": dplus + dminus, "w2": w2, "u2": u2, "a2": a2}


def normal_cdf(x, mu, sigma):
    return 0.5 * math.erfc(-(x - mu) / (sigma * math.sqrt(2)))


def main():
    out = []

    def put(case, values):
        for key, value in values.items():
            out.append((case, key, repr(float(value))))

    # Normal, both estimated, on Nile.
    nile = column("nile.csv")
    n = len(nile)
    mu = math.fsum(nile) / n
    sd = math.sqrt(math.fsum((x - mu) ** 2 for x in nile) / (n - 1))
    s = statistics([normal_cdf(x, mu, sd) for x in nile])
    r = math.sqrt(n)
    s["d_adj"] = s["d"] * (r - 0.01 + 0.85 / r)
    s["v_adj"] = s["v"] * (r + 0.05 + 0.82 / r)
    s["w2_adj"] = s["w2"] * (1 + 0.5 / n)
    s["u2_adj"] = s["u2"] * (1 + 0.5 / n)
    s["a2_adj"] = s["a2"] * (1 + 0.75 / n + 2.25 / n ** 2)
    put("nile_normal", s)

    # Normal with both parameters given (900, 170) on Nile: the fully specified case.
    s = statistics([normal_cdf(x, 900, 170) for x in nile])
    n = s["n"]
    r = math.sqrt(n)
    for key in ("dplus", "dminus", "d"):
        s[key + "_adj"] = s[key] * (r + 0.12 + 0.11 / r)
    s["v_adj"] = s["v"] * (r + 0.155 + 0.24 / r)
    s["w2_adj"] = (s["w2"] - 0.4 / n + 0.6 / n ** 2) * (1 + 1 / n)
    s["u2_adj"] = (s["u2"] - 0.1 / n + 0.1 / n ** 2) * (1 + 0.8 / n)
    put("nile_normal_given", s)

    # Weibull on precip: the extreme-value maximum test of -ln x, both estimated.
    precip = column("precip.csv")
    ml = {}
    with open("ml_reference.csv") as f:
        for row in csv.DictReader(f):
            ml[(row["case"], row["name"])] = float(row["value"])
    scale = ml[("precip_weibull", "scale")]
    shape = ml[("precip_weibull", "shape")]
    s = statistics([math.exp(-(x / scale) ** shape) for x in precip])
    n = s["n"]
    factor = 1 + 0.2 / math.sqrt(n)
    for key in ("w2", "u2", "a2"):
        s[key + "_adj"] = s[key] * factor
    put("precip_weibull", s)

    # Exponential on precip, both estimated: the 69 values above the smallest.
    low = min(precip)
    mean_excess = math.fsum(precip) / len(precip) - low
    rest = sorted(precip)[1:]
    s = statistics([1 - math.exp(-(x - low) / mean_excess) for x in rest])
    n = s["n"]
    s["w2_adj"] = s["w2"] * (1 + 0.16 / n)
    s["u2_adj"] = s["u2"] * (1 + 0.16 / n)
    s["a2_adj"] = s["a2"] * (1 + 0.6 / n)
    put("precip_exponential", s)

    # Uniform on precip, both ends estimated: the inner values rescaled.
    low, high = min(precip), max(precip)
    inner = [x for x in precip if low < x < high]
    s = statistics([(x - low) / (high - low) for x in inner])
    n = s["n"]
    r = math.sqrt(n)
    for key in ("dplus", "dminus", "d"):
        s[key + "_adj"] = s[key] * (r + 0.12 + 0.11 / r)
    s["v_adj"] = s["v"] * (r + 0.155 + 0.24 / r)
    put("precip_uniform", s)

    with open("edf_reference.csv", "w", newline="") as f:
        f.write("case,name,value\n")
        for row in out:
            f.write(",".join(row) + "\n")


if __name__ == "__main__":
    main()
