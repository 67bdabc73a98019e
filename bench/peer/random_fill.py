#!/usr/bin/python3
# random_fill.py: the peer of random_fill_bench.cpp: 4,000,000 uniform and 4,000,000
# standard normal draws into an array with numpy, in nanoseconds per value (best of
# several runs, processor time). Not part of the build or the tests; run by hand,
# pinned to the core the C++ benchmark used:
#     taskset -c 3 /usr/bin/python3 bench/peer/random_fill.py
import time

import numpy as np

VALUES = 4_000_000
RUNS = 15


def best_ns_per_value(fill):
    best = float("inf")
    for _ in range(RUNS):
        start = time.process_time_ns()
        fill()
        best = min(best, time.process_time_ns() - start)
    return best / VALUES


def main():
    generator = np.random.default_rng(20240101)
    out = np.empty(VALUES)
    uniform = best_ns_per_value(lambda: generator.random(VALUES, out=out))
    normal = best_ns_per_value(lambda: generator.standard_normal(VALUES, out=out))
    print(f"numpy {np.__version__}: uniform {uniform:.2f} ns/value, normal {normal:.2f} ns/value")


if __name__ == "__main__":
    main()
