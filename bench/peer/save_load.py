#!/usr/bin/python3
# save_load.py: the numpy peer of workfile_io_bench.cpp: 20 series of 1,000,000 doubles
# (160 MB) saved with np.save as durably as a workfile SAVE (a temporary file beside the
# target, forced to disk, renamed over the target, the folder forced to disk) and loaded
# back with np.load. Medians of several runs, wall time. Not part of the build or the
# tests; run by hand where numpy is installed, pinned to the core the C++ benchmark used:
#     taskset -c 3 /usr/bin/python3 bench/peer/save_load.py [folder]
import os
import statistics
import sys
import tempfile
import time

import numpy as np

SERIES = 20
OBSERVATIONS = 1_000_000
RUNS = 7


def save_durably(path, values):
    folder = os.path.dirname(path) or "."
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        np.save(out, values)
        out.flush()
        os.fsync(out.fileno())
    os.replace(temporary, path)
    descriptor = os.open(folder, os.O_RDONLY)
    try:
        os.fsync(descriptor)
    finally:
        os.close(descriptor)


def median_seconds(action):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times), times


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else tempfile.gettempdir()
    path = os.path.join(folder, f"save_load_peer.{os.getpid()}.npy")
    # The same values the benchmark's workfile holds: 0.5 * obs + index.
    values = np.empty((SERIES, OBSERVATIONS))
    for index in range(SERIES):
        values[index] = 0.5 * np.arange(OBSERVATIONS) + index
    try:
        save_durably(path, values)  # the file exists, as a SAVE over a workfile finds it
        save, save_runs = median_seconds(lambda: save_durably(path, values))
        np.load(path)  # the file in the system's cache, as the LOAD after a SAVE finds it
        load, load_runs = median_seconds(lambda: np.load(path))
    finally:
        if os.path.exists(path):
            os.remove(path)
    print(f"numpy {np.__version__}, {SERIES} x {OBSERVATIONS} doubles")
    print(f"np.save, durable: median {save:.3f} s of {', '.join(f'{t:.3f}' for t in save_runs)}")
    print(f"np.load:          median {load:.3f} s of {', '.join(f'{t:.3f}' for t in load_runs)}")


if __name__ == "__main__":
    main()
