#!/usr/bin/env python3
"""Reference draws of @RESAMPLE and @PERMUTE, written from the algorithms with Python's own
Mersenne Twister (state set to what RNDSEED(TYPE=MT) n makes). Prints one line per case:
the 1-based input rows drawn, in output order, as evaluate_resample_test.cpp expects them.
Not run by the build; rerun by hand after a change of the algorithms."""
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


def main():
    cases = [
        ("resample 7 rows=5 extra=3 block=1", lambda d: resample(d, 5, 3, 1)),
        ("resample 7 rows=5 extra=2 block=3", lambda d: resample(d, 5, 2, 3)),
        ("resample 7 rows=5 extra=10 block=2 weights=1,2,3,4,5",
         lambda d: resample(d, 5, 10, 2, [1, 2, 3, 4, 5])),
        ("permute 7 rows=5", lambda d: permute(d, 5)),
        ("permute 7 rows=12", lambda d: permute(d, 12)),
    ]
    for name, run in cases:
        print(name + ": " + " ".join(str(r) for r in run(seeded(7))))


if __name__ == "__main__":
    main()
