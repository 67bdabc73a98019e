#!/usr/bin/python3
# random_fill.py: the peer of random_fill_bench.cpp: 4,000,000 uniform and 4,000,000
# standard normal draws into an array with numpy, in nanoseconds per value (best of
# several runs, processor time). Not part of the build or the tests; run by hand,
# pinned to the core the C++ benchmark used:
#     taskset -c 3 /usr/bin/python3 bench/peer/random_fill.py
import statistics
import time

import numpy as np

VALUES = 4_000_000
RUNS = 15


def times_of(fill):
    times = []
    for _ in range(RUNS):
        start = time.process_time_ns()
        fill()
        times.append(time.process_time_ns() - start)
    return times


def main():
    generator = np.random.default_rng(20240101)
    out = np.empty(VALUES)
    uniform = times_of(lambda: generator.random(VALUES, out=out))
    normal = times_of(lambda: generator.standard_normal(VALUES, out=out))
    print(f"numpy {np.__version__}: uniform {min(uniform) / VALUES:.2f} ns/value, "
          f"normal {min(normal) / VALUES:.2f} ns/value (best)")
    print(f"uniform: median {statistics.median(uniform) * 1e-9:.4f} s, "
          f"normal: median {statistics.median(normal) * 1e-9:.4f} s for {VALUES} values")


if __name__ == "__main__":
    main()
