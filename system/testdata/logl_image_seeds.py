#!/usr/bin/env python3
"""Writes hand-made one-object images of likelihood objects (record 44), field by field from the
record layout, as seeds of the image reader's fuzz target (workfile/store/fuzz_corpus/
image_reader_fuzz/) and as fixtures of system/logl_records_test.cpp.

  logl_current_handmade  version 8.438: the text "@LOGL LF" and "LF = -(Y - C(1))^2", sample
                         "1 32", the option "M=50" first of 20, one note "Evaluation order: By
                         equation", unestimated, @LOGL series LF, coefficient names "C(1) ",
                         log likelihood -12.5, 32 observations, 1 coefficient, no vector and
                         no covariance
  logl_eleven_notes      the same with a note count of 11 (the reader refuses it, error 47)

Run: python3 logl_image_seeds.py OUTPUT_FOLDER (standard library only).
"""
import os
import struct
import sys

TEXT = "@LOGL LF\r\nLF = -(Y - C(1))^2\r\n"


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


def logl_image(note_count):
    img = Image()
    sample = img.string("1 32")
    option = img.string("M=50")
    note = img.string("Evaluation order: By equation")
    name = img.string("LF")
    names = img.string("C(1) ")
    n = 1
    size = 478 + 18 * n
    body = bytearray(size)

    def put(at, fmt, *values):
        struct.pack_into("<" + fmt, body, at, *values)

    def entry(at, record):
        record_type, total, trailing, position = record
        put(at, "HiiII", record_type, total, trailing, position, 0)

    put(0, "h", 1)                         # view flag word
    put(2, "i", len(TEXT))                 # text length
    entry(6, sample)
    put(24, "h", 20)                       # option count
    entry(26, option)                      # option 1 of 20; the others empty entries
    put(386, "h", note_count)
    entry(388, note)
    at = 388 + 18 * n
    put(at, "hi", 0, 0)                    # not valid, no time
    entry(at + 6, name)
    entry(at + 24, names)
    put(at + 42, "d", -12.5)
    put(at + 50, "hh", 32, 1)              # observations, coefficients
    # at + 54 and at + 72: the empty entries of the vector and the covariance.
    trailing = TEXT.encode() + b"\0"
    position = img.append(bytes(body) + trailing)
    img.put(0, "12s", b"Zolvin File\0")
    img.put(33, "B", 1)                    # one-object image
    img.put(34, "HH", 8, 438)
    img.put(42, "I", 0xFFFFFFFF)           # no label
    img.put(46, "H", 14)                   # object type LOGL
    img.entry(48, (44, size + len(trailing), len(trailing), position))
    img.put(114, "I", 1)                   # root index
    img.put(122, "HHHIII", 50, 1, 0, 0, 1, 1)  # no date
    return bytes(img.bytes)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    seeds = {
        "logl_current_handmade": logl_image(1),
        "logl_eleven_notes": logl_image(11),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
