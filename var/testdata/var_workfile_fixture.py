#!/usr/bin/env python3
"""Writes tests/var/estimated_var.zf1: a workfile file of 200 undated observations holding one
estimated VAR named V1, field by field from the layouts of the workfile file (header, directory,
root record, sample record) and of the VAR's records (36 with its owned records 50 and 51, the
string, matrix and symmetric-matrix records of its members).

V1 is the VAR(2) with a constant over Y1 Y2 Y3 of var/var_test_support_internal.h: the same
coefficients, standard errors, sums, residual covariance and inverse moments, T = 200, k = 7,
with default impulse settings (mode 0) and default cointegration settings.

Run: python3 var_workfile_fixture.py OUTPUT_FILE (standard library only).
"""
import struct
import sys

NA_IN_FILE = 1e-37
ENTRY_STAMP = 1049184
TIME_STAMP = 1234567890


class File:
    def __init__(self, start):
        self.data = bytearray(start)

    def record(self, record_type, main, trailing=b""):
        """Appends a record; answers its 18-byte entry."""
        position = len(self.data)
        self.data += main + trailing
        return entry(record_type, len(main) + len(trailing), len(trailing), position)

    def string(self, text, record_type=3):
        if not text:
            return entry(record_type, 0, 0, 0)
        raw = text.encode() + b"\0"
        return self.record(record_type, b"", raw)

    def matrix(self, rows, columns, values, record_type=13):
        head = struct.pack("<iiiiiH", rows, columns, 0, 0, len(values), 0)
        return self.record(record_type, head, struct.pack("<%dd" % len(values), *values))

    def sym(self, n, lower):
        """A symmetric matrix from lower(row, column), packed by columns."""
        values = [lower(r, c) for c in range(n) for r in range(c, n)]
        return self.matrix(n, n, values, 15)


def entry(record_type, total, trailing, position):
    return struct.pack("<HiiII", record_type, total, trailing, position, 0)


EMPTY = entry(0, 0, 0, 0)
A1 = [[0.5, 0.1, 0.0], [0.2, 0.3, 0.1], [-0.1, 0.2, 0.4]]
A2 = [[-0.2, 0.05, 0.1], [0.0, -0.1, 0.05], [0.1, 0.0, -0.15]]
SIGMA = [[1.0, 0.3, 0.2], [0.3, 0.8, 0.1], [0.2, 0.1, 0.5]]
SSR = [0.386, 0.5, 0.6]


def moment(i, j):
    return 0.02 / (1 + abs(i - j)) + (0.05 if i == j else 0.0)


def write_var(f):
    """The records of V1; answers the entry of its record 36."""
    texts = ["Y1 Y2 Y3", "C", "1960Q2 2010Q1", "1 2", "Y1 Y2 Y3", "Y1 Y2 Y3", "Y1 Y2 Y3",
             "Y1 Y2 Y3", "Y1(-1) Y1(-2) Y2(-1) Y2(-2) Y3(-1) Y3(-2) C", ""]
    main = b"".join(f.string(t) for t in texts)
    # Coefficients: column e, row v * 2 + j; C in row 6.
    coef, se, sums = [], [], []
    for e in range(3):
        column = []
        for v in range(3):
            column += [A1[e][v], A2[e][v]]
        coef += column + [0.01 * (e + 1)]
        se += [0.05 + 0.001 * row + 0.01 * e for row in range(7)]
        sums += [1.5 + e, 10.25 + e, SSR[e]]
    main += f.matrix(7, 3, coef)
    main += f.matrix(3, 3, sums)
    main += f.matrix(7, 3, se)
    main += f.sym(3, lambda r, c: SIGMA[r][c])
    main += EMPTY + EMPTY  # cointegrating vectors and their standard errors
    for line in ["Sample (adjusted): 1960Q2 2010Q1",
                 "Included observations: 200 after adjustments", "Excluded observations: 0",
                 "", ""]:
        main += f.string(line)
    # varType, cointRelationCount, cointTrendCase, impulsePeriods, impulseAsTable,
    # impulseAsMultipleGraphs, impulseIsResponse, coefsPerEquation, headerLineCount,
    # equationCount, isEstimated; observationCount, estimationTime.
    main += struct.pack("<11hii", 0, 1, 0, 10, 0, 1, 1, 7, 3, 3, 1, 200, TIME_STAMP)
    # Record 50: the cointegration settings' defaults.
    johansen = f.string("1 2") + struct.pack("<ddd8h", 1e-4, NA_IN_FILE, NA_IN_FILE,
                                               0, 0, 500, 1, 0, 0, 0, -1)
    johansen_entry = f.record(50, johansen)
    # Record 51: impulse settings for mode 0, three names and two spare bytes.
    impulse = b"".join(f.string(t) for t in ["Y1 Y2 Y3"] * 3 + ["Y1", "Y2", "Y3"])
    impulse += struct.pack("<7h", 0, 1, 1, 0, 10, 0, 100) + b"\0\0"
    impulse_entry = f.record(51, impulse)
    main += EMPTY + johansen_entry + impulse_entry + EMPTY + EMPTY + EMPTY + EMPTY
    main += f.sym(7, moment)
    main += struct.pack("<3h", 2, 2, 12)  # lagCount, maxLag, correlogramLags
    assert len(main) == 558
    return f.record(36, main)


def write_sample(f, n):
    text = f.string("1 %d" % n, 8)
    main = text + struct.pack("<6i", n, 0, n - 1, 0, n, 0) + date_record()
    return f.record(5, main + b"\1" * n)


def date_record():
    # Undated, base observation 1: frequency 6, periods 1, form 0, year 1, period 1, day 1.
    return struct.pack("<hhhiii", 6, 1, 0, 1, 1, 1)


def directory_entry(obj_entry, name, object_type, persistent, view):
    out = bytearray(70)
    out[0:18] = obj_entry
    raw = name.encode()
    out[18:18 + len(raw)] = raw
    struct.pack_into("<HIIhIBB", out, 48, 0, 0, TIME_STAMP if name else 0, object_type,
                     ENTRY_STAMP, persistent, view)
    return bytes(out)


def main():
    n = 200
    directory_size = 30 + 2 * 70
    f = File(144 + directory_size)
    var_entry = write_var(f)
    sample_entry = write_sample(f, n)
    root = struct.pack("<ii", 1, 1) + sample_entry + EMPTY + EMPTY
    root_entry = f.record(4, root)
    directory = struct.pack("<iii", 1, 2, 0) + EMPTY
    directory += directory_entry(var_entry, "V1", 10, 1, 1)
    directory += directory_entry(root_entry, "", 0, 0, 0)
    f.data[144:144 + directory_size] = directory
    header = bytearray(144)
    header[0:22] = b"New Vantrope Workfile\0"
    struct.pack_into("<BBHHIih", header, 32, 0, 0, 8, 438, 0, -1, 33)
    header[70:88] = entry(1, directory_size, 0, 144)
    struct.pack_into("<iI", header, 114, 2, TIME_STAMP)
    header[122:140] = date_record()
    struct.pack_into("<i", header, 140, n)
    f.data[0:144] = header
    with open(sys.argv[1], "wb") as out:
        out.write(bytes(f.data))


if __name__ == "__main__":
    main()
