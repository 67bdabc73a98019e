#!/usr/bin/env python3
"""Writes random_outputs.csv: the first 1,000 draws of the lagged Fibonacci and
the combined multiple recursive generators after seeding, for their tests.

Both generators are computed here in exact integer arithmetic, independently of
the C++ code, from the published descriptions:

- Knuth's floating-point lagged Fibonacci generator (The Art of Computer
  Programming, Vol. 2, 3rd ed., section 3.6): the seeding routine of its first
  published version (the one that tracks the lowest bit of each value in a
  second array, with no warm-up, the seed used whole), then the sequence
  X(j) = X(j-100) + X(j-37) mod 1. Every value is a multiple of 2^-52, kept
  here as its integer numerator. Values are handed out in blocks: of the
  values X(1009k) .. X(1009k + 1008) computed per refill only the first 100
  are handed out. Seeding discards the first 253 values handed out (one refill
  and 252 draws), so the first draw after seeding is the 254th.
- L'Ecuyer's MRG32k5a ("Good parameters and implementations for combined
  multiple recursive random number generators", Operations Research 47, 1999):
  x1(n) = (1154721 x1(n-2) + 1739991 x1(n-4) - 1108499 x1(n-5)) mod m1,
  x2(n) = (1776413 x2(n-1) + 865203 x2(n-3) - 1641052 x2(n-5)) mod m2,
  m1 = 2^32 - 18269, m2 = 2^32 - 32969; the draw is z / (m1 + 1) with
  z = x1 - x2 when x1 > x2, else x1 - x2 + m1. The ten starting values are
  the successive values of the linear congruential generator
  x = 1664525 x + 1013904223 mod 2^32 started at the seed, each reduced modulo
  its component's modulus (component 1 first).

A seed is taken by its magnitude (-2147483648 gives 2^31). Each row gives the
generator, the seed, the draw's position (0 for the first draw after seeding)
and the draw's integer numerator: the draw is numerator x 2^-52 for the lagged
Fibonacci generator and numerator x 2.3283163396834614e-10 (1 / (m1 + 1)
rounded to double) for the combined generator. Run once; the CSV is kept
beside it:

    python3 numeric/misc/testdata/make_random_fixture.py > numeric/misc/testdata/random_outputs.csv
"""
import sys

DRAWS = 1000
SEEDS = [0, 20240601, -2147483648]

# ---- Lagged Fibonacci generator ----

KK = 100  # long lag
LL = 37  # short lag
GRID = 1 << 52  # values are numerators over 2^52
BLOCK = 1009  # values computed per refill
HANDED_OUT = 100  # of which handed out
DISCARDED = 253  # values handed out and dropped by the seeding


def fibonacci_start(seed):
    """The starting state X(0..99) of Knuth's first published ranf_start."""
    ulp = 1
    u = [0] * (KK + KK - 1)
    low = [0] * (KK + KK - 1)  # lowest bit of u, in ulps
    ss = 2 * ulp * (seed + 2)
    for j in range(KK):
        u[j] = ss
        ss += ss
        if ss >= GRID:
            ss -= GRID - 2 * ulp
    u[1] += ulp
    low[1] = ulp
    s = seed
    t = 69
    while t:
        for j in range(KK - 1, 0, -1):  # square the polynomial
            low[j + j] = low[j]
            u[j + j] = u[j]
        for j in range(KK + KK - 2, KK - LL, -2):
            low[KK + KK - 1 - j] = 0
            u[KK + KK - 1 - j] = u[j] - low[j]
        for j in range(KK + KK - 2, KK - 1, -1):  # reduce modulo z^100 + z^37 + 1
            if low[j]:
                low[j - (KK - LL)] = ulp - low[j - (KK - LL)]
                u[j - (KK - LL)] = (u[j - (KK - LL)] + u[j]) % GRID
                low[j - KK] = ulp - low[j - KK]
                u[j - KK] = (u[j - KK] + u[j]) % GRID
        if s & 1:  # multiply by z
            for j in range(KK, 0, -1):
                low[j] = low[j - 1]
                u[j] = u[j - 1]
            low[0] = low[KK]
            u[0] = u[KK]
            if low[KK]:
                low[LL] = ulp - low[LL]
                u[LL] = (u[LL] + u[KK]) % GRID
        if s:
            s >>= 1
        else:
            t -= 1
        for value, bit in zip(u, low):
            assert 0 <= value < GRID and bit == value & 1
    state = [0] * KK
    for j in range(LL):
        state[j + KK - LL] = u[j]
    for j in range(LL, KK):
        state[j - LL] = u[j]
    return state


def fibonacci_draws(seed):
    x = fibonacci_start(abs(seed))
    handed_out = []
    block = 0
    while len(handed_out) < DISCARDED + DRAWS:
        end = BLOCK * block + HANDED_OUT
        while len(x) < end:
            x.append((x[-KK] + x[-LL]) % GRID)
        handed_out.extend(x[BLOCK * block:end])
        block += 1
    return handed_out[DISCARDED:DISCARDED + DRAWS]


# ---- MRG32k5a ----

M1 = 2**32 - 18269
M2 = 2**32 - 32969


def mrg_draws(seed):
    x = abs(seed) % 2**32
    first = []
    second = []
    for component, modulus in ((first, M1), (second, M2)):
        for _ in range(5):
            x = (1664525 * x + 1013904223) % 2**32
            component.append(x % modulus)
    draws = []
    for _ in range(DRAWS):
        x1 = (1154721 * first[-2] + 1739991 * first[-4] - 1108499 * first[-5]) % M1
        x2 = (1776413 * second[-1] + 865203 * second[-3] - 1641052 * second[-5]) % M2
        first.append(x1)
        second.append(x2)
        draws.append(x1 - x2 if x1 > x2 else x1 - x2 + M1)
    return draws


def main():
    out = sys.stdout
    out.write("generator,seed,draw,numerator\n")
    for name, draws in (("KNUTH", fibonacci_draws), ("LECUYER", mrg_draws)):
        for seed in SEEDS:
            for position, numerator in enumerate(draws(seed)):
                out.write(f"{name},{seed},{position},{numerator}\n")


if __name__ == "__main__":
    main()
