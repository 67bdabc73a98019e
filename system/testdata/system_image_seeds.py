#!/usr/bin/env python3
"""Writes hand-made one-object images of systems (record 37), field by field from the record
layout, as seeds of the image reader's fuzz target (workfile/store/fuzz_corpus/image_reader_fuzz/)
and as fixtures of system/system_records_test.cpp.

  system_v800001  version 8.1: no GMM settings, no log likelihood, no estimated text, no sample
                  count (the reader's defaults stand for them)
  system_v800005  version 8.5: GMM settings 1 1 2 5 3 1, bandwidth 2.5, J 7.25, White 1
  system_v800015  version 8.15: the same and the log likelihood -12.5
  system_v800019  version 8.19: the same and an estimated text "Y1 = 0.5*X1"
  system_current_handmade  version 8.438: all of it, 321 sample observations, balanced

Images of version 8.14 and below find the record through a directory of one entry. Every image
holds a system of one line "Y1 = C(1)*X1", method 2 (SUR), iteration mode 1, one
coefficient and one equation, unestimated, with the one message line "Method: SUR", the option
"M=50" first of 20 and the coefficient names "C(1) ".

Run: python3 system_image_seeds.py OUTPUT_FOLDER (standard library only).
"""
import os
import struct
import sys

TEXT = "Y1 = C(1)*X1"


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


def system_image(version):
    minor = version - 800000
    img = Image()
    # Files up to version 8.14 have no image layout: the record is found through a directory
    # of one entry (head: low, high, reserved word, reserved entry; then a 70-byte entry).
    directory = version <= 800014
    if directory:
        img.append(bytes(30 + 70))
    message = img.string("Method: SUR")
    names = img.string("C(1) ")
    option = img.string("M=50")
    estimated = None
    if version > 800015:
        # The estimated text: a text record of type 43 (i16 0, length, two words, the text).
        text = "Y1 = 0.5*X1\r\n"
        main = struct.pack("<hihh", 0, len(text), 0, 0)
        data = main + text.encode() + b"\0"
        estimated = (43, len(data), len(text) + 1, img.append(data))
    n = 1
    size = 514 + 18 * n
    if version >= 800002:
        size += 30
    if version >= 800006:
        size += 8
    if version > 800015:
        size += 18
    if version >= 800020:
        size += 4
    body = bytearray(size)

    def put(at, fmt, *values):
        struct.pack_into("<" + fmt, body, at, *values)

    def entry(at, record):
        record_type, total, trailing, position = record
        put(at, "HiiII", record_type, total, trailing, position, 0)

    entry(0, names)                        # coefficientNames
    put(126, "h", 0)                       # view flag word
    put(128, "i", len(TEXT))               # text length
    put(132, "hhhh", 2, 1, 0, 1)           # method, iterationMode, hasEstimates, coefficients
    put(140, "ii", 0, 0)                   # estimation time, total observations
    put(148, "hhh", 1, n, 20)              # equations, messages, options
    entry(154, message)
    entry(154 + 18 * n, option)            # option 1 of 20
    at = 514 + 18 * n
    if version >= 800002:
        put(at, "6h", 1, 1, 2, 5, 3, 1)    # kernel, prewhitening, bandwidth method, fixed, instruments, lags
        put(at + 12, "dd", 2.5, 7.25)      # bandwidth, J
        put(at + 28, "h", 1)               # White
        at += 30
    if version >= 800006:
        put(at, "d", -12.5)
        at += 8
    if version > 800015:
        entry(at, estimated)
        at += 18
    if version >= 800020:
        put(at, "hh", 321, 1)
    trailing = TEXT.encode() + b"\0"
    position = img.append(bytes(body) + trailing)
    img.put(0, "12s", b"Zolvin File\0")
    img.put(33, "B", 1)                    # one-object image
    img.put(34, "HH", 8, minor)
    img.put(42, "I", 0xFFFFFFFF)           # no label
    img.put(46, "H", 9)                    # object type SYSTEM
    record = (37, size + len(trailing), len(trailing), position)
    if directory:
        img.entry(70, (1, 100, 0, 144))    # the directory
        img.put(144, "ii", 1, 1)           # entries 1 to 1
        img.entry(174, record)
        img.put(174 + 58, "hI", 9, 1049184)  # object type, entry stamp
    else:
        img.entry(48, record)
    img.put(114, "I", 1)                   # root index
    img.put(122, "HHHIII", 50, 1, 0, 0, 1, 1)  # no date
    return bytes(img.bytes)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    seeds = {
        "system_v800001": system_image(800001),
        "system_v800005": system_image(800005),
        "system_v800015": system_image(800015),
        "system_v800019": system_image(800019),
        "system_current_handmade": system_image(800438),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
