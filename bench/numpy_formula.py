#!/usr/bin/python3
# numpy_formula.py: the mixed formula of expression_bench.cpp as vectorised numpy
# array code over 4,000,000 standard normal values, in nanoseconds per observation
# (best of several runs). Run with Debian's python3 and python3-numpy (`make bench`
# installs it), pinned to one core beside the C++ benchmark:
#     taskset -c 3 /usr/bin/python3 bench/numpy_formula.py
# The figure compared is processor time, as Google Benchmark's counters are; on a
# quiet machine it equals the wall time printed beside it.
import statistics
import sys
import time

import numpy as np

OBSERVATIONS = 4_000_000
RUNS = 15


def formula(x1, x2, x3):
    """Y = LOG(ABS(X1)+1)*X2 + EXP(-X3^2)/(1+X1*X1) - 0.5*X2, as written."""
    return np.log(np.abs(x1) + 1) * x2 + np.exp(-x3**2) / (1 + x1 * x1) - 0.5 * x2


def main():
    generator = np.random.default_rng(20240101)
    x1, x2, x3 = (generator.standard_normal(OBSERVATIONS) for _ in range(3))
    formula(x1, x2, x3)  # warm the allocator and the pages
    best_wall = float("inf")
    times = []
    for _ in range(RUNS):
        start = time.process_time_ns()
        start_wall = time.perf_counter_ns()
        y = formula(x1, x2, x3)
        best_wall = min(best_wall, time.perf_counter_ns() - start_wall)
        times.append(time.process_time_ns() - start)
    best = min(times)
    print(f"numpy {np.__version__}, python {sys.version.split()[0]}: best of {RUNS} runs "
          f"{best / 1e6:.1f} ms processor time, {best / OBSERVATIONS:.2f} ns/obs "
          f"(wall {best_wall / OBSERVATIONS:.2f} ns/obs; checksum {float(y.sum()):.6f}); "
          f"median {statistics.median(times) / 1e6:.2f} ms processor time")


if __name__ == "__main__":
    main()
