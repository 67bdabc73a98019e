#!/usr/bin/python3
# read_written_lotus.py: an independent reading of the Lotus worksheets WRITE makes
# (quarterly.wk1, quarterly.wk3), written from the published record layouts: BOF, RANGE, LABEL
# (15 and 22), NUMBER (14, an IEEE double; 23, a 10-byte extended real decoded exactly with
# fractions here), EOF. Output quarterly_lotus.txt: per file every record's type, and every
# cell: row, column, the label text or the number as float.hex.
# Run: /usr/bin/python3 read_written_lotus.py   (in this folder)
import struct
from fractions import Fraction


def extended(raw):
    significand = int.from_bytes(raw[:8], "little")
    top = int.from_bytes(raw[8:10], "little")
    sign = -1 if top & 0x8000 else 1
    exponent = top & 0x7FFF
    return float(sign * Fraction(significand) * Fraction(2) ** (exponent - 16383 - 63))


with open("quarterly_lotus.txt", "w") as out:
    for name in ("quarterly.wk1", "quarterly.wk3"):
        data = open(name, "rb").read()
        at = 0
        types = []
        cells = []
        while at + 4 <= len(data):
            kind, length = struct.unpack_from("<HH", data, at)
            body = data[at + 4:at + 4 + length]
            types.append(kind)
            if kind == 15:
                column, row = struct.unpack_from("<HH", body, 1)
                cells.append((row, column, repr(body[5:-1].decode("ascii"))))
            elif kind == 14:
                column, row = struct.unpack_from("<HH", body, 1)
                cells.append((row, column, struct.unpack_from("<d", body, 5)[0].hex()))
            elif kind == 22:
                row, _, column = struct.unpack_from("<HBB", body, 0)
                cells.append((row, column, repr(body[4:-1].decode("ascii"))))
            elif kind == 23:
                row, _, column = struct.unpack_from("<HBB", body, 0)
                cells.append((row, column, extended(body[4:14]).hex()))
            at += 4 + length
        out.write("%s records %s\n" % (name, " ".join(str(t) for t in types)))
        for row, column, value in sorted(cells):
            out.write("%d %d %s\n" % (row, column, value))
