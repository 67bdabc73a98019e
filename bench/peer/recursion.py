#!/usr/bin/python3
# recursion.py: the peer of recursion_bench.cpp: y[t] = x[t] + 0.9*y[t-1] over 4,000,000
# standard normal values with scipy.signal.lfilter, once in a fresh process (new output
# memory) and then warm (best of several runs), and the second-order y[t] = x[t] +
# 0.5*y[t-1] - 0.25*y[t-2]; processor time in seconds. Not part of the build or the tests;
# run by hand, pinned to the core the C++ benchmark used:
#     taskset -c 3 /usr/bin/python3 bench/peer/recursion.py
import statistics
import time

import numpy as np
from scipy.signal import lfilter

VALUES = 4_000_000
RUNS = 15


def timed(call):
    start = time.process_time()
    call()
    return time.process_time() - start


def main():
    x = np.random.default_rng(20240101).standard_normal(VALUES)
    first = [1.0, -0.9]
    second = [1.0, -0.5, 0.25]
    new = timed(lambda: lfilter([1.0], first, x))
    warm_runs = [timed(lambda: lfilter([1.0], first, x)) for _ in range(RUNS)]
    warm = min(warm_runs)
    warm2 = min(timed(lambda: lfilter([1.0], second, x)) for _ in range(RUNS))
    print(f"numpy {np.__version__}: first order new {new:.4f} s, warm {warm:.4f} s; "
          f"second order warm {warm2:.4f} s")
    print(f"first order: new (first call) {new:.4f} s, "
          f"warm median {statistics.median(warm_runs):.4f} s")


if __name__ == "__main__":
    main()
