#!/usr/bin/env python3
"""Reference draws of @RESAMPLE and @PERMUTE, written from the algorithms with Python's own
Mersenne Twister (state set to what RNDSEED(TYPE=MT) n makes). Prints one line per case:
the 1-based input rows drawn, in output order, as command/statement/evaluate_resample_test.cpp and
series/series_resample_test.cpp expect them.
Not run by the build; rerun by hand after a change of the algorithms.
No statistics package draws these rows: R's sample() and Python's random.choices map a uniform to
an index by other rules, so the rows follow the program's own mapping (int(n u), the cumulative
weights, the swap order of the permutation); the uniforms themselves are the standard MT19937
stream, which Python's generator gives from the seeded state."""
import random


def seeded(seed):
    # The generator's seeding: each word from the high halves of two successive
    # values of x = 69069 x + 1.
    state = []
    for _ in range(624):
        word = seed & 0xFFFF0000
        seed = (69069 * seed + 1) & 0xFFFFFFFF
        word |= (seed & 0xFFFF0000) >> 16
        seed = (69069 * seed + 1) & 0xFFFFFFFF
        state.append(word)
    generator = random.Random()
    generator.setstate((3, tuple(state) + (624,), None))
    return lambda: generator.getrandbits(32) * 2.0 ** -32


def resample(draw, rows, extra, block, weights=None):
    total = rows + extra
    starts = rows - block + 1
    cumulative = None
    if weights is not None:
        s = 0.0
        cumulative = []
        for i in range(starts):
            s += weights[i]
            cumulative.append(s)
        cumulative = [c / s for c in cumulative]
    out = []
    while len(out) < total:
        u = draw()
        if cumulative is not None:
            r = next((i for i, c in enumerate(cumulative) if c > u), starts)
        else:
            r = int(starts * u)
        r = min(r, starts - 1)
        for i in range(block):
            if len(out) < total:
                out.append(r + i + 1)
    return out


def permute(draw, rows):
    pos = list(range(rows))
    out = [0] * rows
    for i in range(rows, 0, -1):
        r = int(draw() * i)
        out[i - 1] = pos[r] + 1
        pos[r], pos[i - 1] = pos[i - 1], pos[r]
    return out


def bootstrap_group(draw, starts_allowed, n_out, block, weights=None):
    """RESAMPLE of a group: starts_allowed are the 1-based input observations left to start
    a draw (after the NA and block adjustments); every output observation is filled."""
    n = len(starts_allowed)
    cumulative = None
    if weights is not None:
        s = 0.0
        cumulative = []
        for w in weights:
            s += w
            cumulative.append(s)
        cumulative = [c / s for c in cumulative]
    out = []
    while len(out) < n_out:
        if cumulative is not None:
            u = draw()
            r = next((i for i, c in enumerate(cumulative) if c > u), n)
        elif n > 1:
            r = int(draw() * n)
        else:
            r = 0
        r = min(r, n - 1)
        p = starts_allowed[r]
        for i in range(block):
            if len(out) < n_out:
                out.append(p + i)
    return out


def permute_group(draw, n):
    values = list(range(1, n + 1))
    for a in range(n - 1, 0, -1):
        j = min(int(draw() * (a + 1)), a)
        values[a], values[j] = values[j], values[a]
    return values


def main():
    cases = [
        ("resample 7 rows=5 extra=3 block=1", lambda d: resample(d, 5, 3, 1)),
        ("resample 7 rows=5 extra=2 block=3", lambda d: resample(d, 5, 2, 3)),
        ("resample 7 rows=5 extra=10 block=2 weights=1,2,3,4,5",
         lambda d: resample(d, 5, 10, 2, [1, 2, 3, 4, 5])),
        ("permute 7 rows=5", lambda d: permute(d, 5)),
        ("permute 7 rows=12", lambda d: permute(d, 12)),
        # Groups over an undated workfile of 10 observations.
        ("group 7 default", lambda d: bootstrap_group(d, list(range(1, 11)), 10, 1)),
        ("group 7 block=3", lambda d: bootstrap_group(d, list(range(1, 9)), 10, 3)),
        ("group 7 dropna block=3 NA at 5",
         lambda d: bootstrap_group(d, [1, 2, 6, 7, 8], 10, 3)),
        ("group 7 weight=1..10", lambda d: bootstrap_group(d, list(range(1, 11)), 10, 1,
                                                           list(range(1, 11)))),
        ("group 7 permute", lambda d: permute_group(d, 10)),
    ]
    for name, run in cases:
        print(name + ": " + " ".join(str(r) for r in run(seeded(7))))
    # tests/series/resample.cmds: one generator for both draws, in the program's order.
    draw = seeded(7)
    group = bootstrap_group(draw, list(range(1, 10)), 10, 2)
    matrix = resample(draw, 10, 0, 2)
    print("program group block=2: " + " ".join(str(r) for r in group))
    print("program then matrix block=2: " + " ".join(str(r) for r in matrix))


if __name__ == "__main__":
    main()
