#!/usr/bin/env python3
"""Lays out the DRI Basic Economics fixtures from the written layout.

VTRBSE.DIR (prefix line, then each file's highest name), and for each file k
the three binary files DRI<k>.KEY (15-byte records: 8-byte blank-padded name,
7 unused bytes), DRI<k>.IND (84-byte records: frequency byte, unused byte,
start and end as signed 16-bit little-endian (year-1900)*100+period, 2 unused
bytes, the first value's word position counting from 1 as an MBF single, a
72-byte blank-padded description) and DRI<k>.DT (MBF singles).

The MBF single is encoded from the published rule: a value v = +-(1+f) * 2^(e-129)
is the little-endian word with the exponent byte e on top, the sign in bit 23
and f in the 23 bits below; 0.0 is the word 0, and the word 0x06081CEA is NA.
1.0 is the bytes 00 00 00 81.

Also writes gnp_quarterly.txt: GNP's quarterly averages, worked out here.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
NA_WORD = 0x06081CEA


def mbf_word(v):
    if v is None:
        return NA_WORD
    if v == 0:
        return 0
    m, e = math.frexp(abs(v))          # v = m * 2^e, 0.5 <= m < 1
    exponent = e + 128                 # (2m) * 2^(e-1): e - 1 = exponent - 129
    fraction = (2 * m - 1) * (1 << 23)
    assert fraction == int(fraction), "fixture values must be exact in 23 bits"
    assert 0 < exponent < 256
    sign = 1 if v < 0 else 0
    return (exponent << 24) | (sign << 23) | int(fraction)


assert struct.pack('<I', mbf_word(1.0)) == b'\x00\x00\x00\x81'
assert struct.pack('<I', mbf_word(-0.5)) == b'\x00\x00\x80\x80'


def dri_date(year, period):
    return (year - 1900) * 100 + period


GNP = [100 + 0.5 * i for i in range(24)]           # monthly 1985:1-1986:12
CPI = [50.25, 51.5, None, 53.0, 54.75, 55.0, 56.125, 57.5]   # quarterly 1985:1-1986:4
EIGHT = [1.0, 2.0, 3.0]                            # annual 1990-1992
GNQ = [10.0, 20.0, 30.0, 40.0, 50.0]               # annual 1980-1984
LOG = [7.0, 8.0, 9.0]                              # annual 1985-1987
POP = [200.0 + i for i in range(10)]               # annual 1980-1989

# file number -> [(name, frequency byte, start, end, description, values)]
FILES = {
    1: [
        ("ABCDEFGH", 5, dri_date(1990, 0), dri_date(1992, 0), "Eight letters", EIGHT),
        ("CPI", 4, dri_date(1985, 1), dri_date(1986, 4), "Consumer prices", CPI),
        ("GNP", 3, dri_date(1985, 1), dri_date(1986, 12), "Gross national product", GNP),
    ],
    2: [
        ("GNQ", 5, dri_date(1980, 0), dri_date(1984, 0), "Just above the bound", GNQ),
        ("LOG", 5, dri_date(1985, 0), dri_date(1987, 0), "Named like a function", LOG),
        ("POP", 5, dri_date(1980, 0), dri_date(1989, 0), "Population", POP),
    ],
}


def write_file(k, records):
    key = bytearray()
    ind = bytearray()
    dt = bytearray()
    # One unused word first, so that positions do not start at 1 in every file.
    dt += struct.pack('<I', 0)
    for name, freq, start, end, description, values in records:
        key += name.ljust(8).encode('ascii') + b'\0' * 7
        position = len(dt) // 4 + 1
        ind += bytes([freq, 0]) + struct.pack('<hhh', start, end, 0)
        ind += struct.pack('<I', mbf_word(float(position)))
        ind += description.ljust(72).encode('ascii')
        for v in values:
            dt += struct.pack('<I', mbf_word(v))
    for ext, data in (("KEY", key), ("IND", ind), ("DT", dt)):
        with open(os.path.join(HERE, "DRI%d.%s" % (k, ext)), "wb") as f:
            f.write(data)


def main():
    with open(os.path.join(HERE, "VTRBSE.DIR"), "w") as f:
        f.write("DRI\nGNP\nPOP\n")
    for k, records in FILES.items():
        write_file(k, records)
    with open(os.path.join(HERE, "gnp_quarterly.txt"), "w") as f:
        for q in range(8):
            f.write("%.10g\n" % (sum(GNP[3 * q:3 * q + 3]) / 3))


if __name__ == "__main__":
    main()
