#!/usr/bin/env python3
"""Writes hand-made one-object images of pools (record 38), field by field from the record
layout, as seeds of the image reader's fuzz target (workfile/store/fuzz_corpus/image_reader_fuzz/)
and as fixtures of system/pool_test.cpp.

  pool_v800014  version 8.14: the equation part with its variance-label entry, then identifiers,
                effects and weighting only (no last series list, no observation count, no
                estimated identifiers: the reader's defaults stand for them)
  pool_v800019  version 8.19: no variance-label entry; the last series list "Y? X?"
  pool_v800434  version 8.434: the regression observations 20 and the balanced flag 1
  pool_current_handmade  version 8.438: all of it, estimated identifiers "US JP"

Images of version 8.14 and below find the record through a directory of one entry. Every image
holds an unestimated pool of the identifiers "US UK JP", the specification "Y? X?", the sample
"1 20", the pool method code 10, the option "H" first, effects 2 (fixed) and weighting 0x11
(cross-section weights, iterated).

Run: python3 pool_image_seeds.py OUTPUT_FOLDER (standard library only).
"""
import os
import struct
import sys


class Image:
    def __init__(self):
        self.bytes = bytearray(144)

    def put(self, at, fmt, *values):
        struct.pack_into("<" + fmt, self.bytes, at, *values)

    def append(self, data):
        at = len(self.bytes)
        self.bytes += data
        return at

    def string(self, value):
        # A string record (type 3): the text and its NUL, all trailing.
        data = value.encode() + b"\0"
        return (3, len(data), len(data), self.append(data))

    def entry(self, at, record):
        # ObjEntry: type u16, total i32, trailing i32, position u32, attached u32.
        record_type, total, trailing, position = record
        self.put(at, "HiiII", record_type, total, trailing, position, 0)


NONE = (0, 0, 0, 0)


def pool_image(version):
    minor = version - 800000
    img = Image()
    directory = version <= 800014
    if directory:
        img.append(bytes(30 + 70))
    specification = img.string("Y? X?")
    sample = img.string("1 20")
    option = img.string("H")
    identifiers = img.string("US UK JP")
    series_list = img.string("Y? X?")
    estimated = img.string("US JP")
    body = bytearray()

    def entry(record):
        body.extend(struct.pack("<HiiII", record[0], record[1], record[2], record[3], 0))

    # The equation part: 9 entries, method, has-estimates, option count, the options.
    entry(specification)
    entry(sample)
    for _ in range(7):                     # instruments .. results: none
        entry(NONE)
    body.extend(struct.pack("<ihi", 10, 0, 1))
    entry(option)
    if 800008 <= version <= 800017:
        entry(NONE)                        # the variance labels of pools of these versions
    # The pool part.
    entry(identifiers)
    body.extend(struct.pack("<hh", 2, 0x11))
    if version > 800014:
        entry(series_list)
    if version >= 800020:
        body.extend(struct.pack("<hh", 20, 1))
    if version >= 800435:
        entry(estimated)
    position = img.append(bytes(body))
    img.put(0, "12s", b"Zolvin File\0")
    img.put(33, "B", 1)                    # one-object image
    img.put(34, "HH", 8, minor)
    img.put(42, "I", 0xFFFFFFFF)           # no label
    img.put(46, "H", 12)                   # object type POOL
    record = (38, len(body), 0, position)
    if directory:
        img.entry(70, (1, 100, 0, 144))    # the directory
        img.put(144, "ii", 1, 1)           # entries 1 to 1
        img.entry(174, record)
        img.put(174 + 58, "hI", 12, 1049184)  # object type, entry stamp
    else:
        img.entry(48, record)
    img.put(114, "I", 1)                   # root index
    img.put(122, "HHHIII", 50, 1, 0, 0, 1, 1)  # no date
    return bytes(img.bytes)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    seeds = {
        "pool_v800014": pool_image(800014),
        "pool_v800019": pool_image(800019),
        "pool_v800434": pool_image(800434),
        "pool_current_handmade": pool_image(800438),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
