#!/usr/bin/python3
# sample_statistics.py: the peer of sample_statistics_bench.cpp: 20 x sum, 20 x mean and
# 20 x standard deviation (divisor n - 1) of 1,000,000 standard normal values with numpy,
# and 20 x covariance (divisor n) and correlation of two such series (np.cov, np.corrcoef);
# processor time of the 20 calls, best of several runs. Not part of the build or the tests;
# run by hand, pinned to the core the C++ benchmark used:
#     taskset -c 3 /usr/bin/python3 bench/peer/sample_statistics.py
import statistics
import time

import numpy as np

VALUES = 1_000_000
CALLS = 20
RUNS = 15


def seconds(statistic, values):
    """Best and median processor time of the 20 calls."""
    times = []
    for _ in range(RUNS):
        start = time.process_time_ns()
        for _ in range(CALLS):
            statistic(values)
        times.append(time.process_time_ns() - start)
    return min(times) * 1e-9, statistics.median(times) * 1e-9


def main():
    values = np.random.default_rng(20240101).standard_normal(VALUES)
    for name, statistic in (
        ("sum", np.sum),
        ("mean", np.mean),
        ("std", lambda x: np.std(x, ddof=1)),
    ):
        best, median = seconds(statistic, values)
        print(f"numpy {np.__version__}: {CALLS} x {name} {best:.4f} s; "
              f"{CALLS} x {name} median {median:.4f} s")
    # The pair statistics (@COV with divisor n, @COR) of x and y = 0.5 x + e.
    other = 0.5 * values + np.random.default_rng(20240102).standard_normal(VALUES)
    for name, statistic in (
        ("cov", lambda y: np.cov(values, y, bias=True)[0, 1]),
        ("cor", lambda y: np.corrcoef(values, y)[0, 1]),
    ):
        best, median = seconds(statistic, other)
        print(f"numpy {np.__version__}: {CALLS} x {name} {best:.4f} s; "
              f"{CALLS} x {name} median {median:.4f} s")


if __name__ == "__main__":
    main()
