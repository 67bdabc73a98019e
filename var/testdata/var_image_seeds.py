#!/usr/bin/env python3
"""Writes hand-made one-object images of VARs, field by field from the record layouts, as seeds
of the image reader's fuzz target (workfile/store/fuzz_corpus/image_reader_fuzz/) and as
fixtures of var/var_records_test.cpp.

  var_current_handmade  version 8.438: an unestimated VAR "Y1 Y2 Y3", lags "1 2", with its
                        cointegration settings (record 50) and impulse settings (record 51,
                        three names)
  var_old_handmade      version 8.429: a VEC marked estimated, lag pairs "1 2 6 6", nothing
                        beyond offset 408
  var_old_bad_lags      the same with the lag pairs "2 1" (a malformed lag text)

Run: python3 var_image_seeds.py OUTPUT_FOLDER (standard library only).
"""
import os
import struct
import sys


class Image:
    def __init__(self, size):
        self.bytes = bytearray(size)

    def put(self, at, fmt, *values):
        struct.pack_into("<" + fmt, self.bytes, at, *values)

    def text(self, at, value):
        data = value.encode() + b"\0"
        self.bytes[at:at + len(data)] = data
        return len(data)

    def entry(self, at, record_type, total, trailing, position):
        # ObjEntry: type u16, total i32, trailing i32, position u32, attached u32.
        self.put(at, "HiiII", record_type, total, trailing, position, 0)

    def header(self, minor, var_length, var_at):
        self.text(0, "Zolvin File")
        self.put(33, "B", 1)             # one-object image
        self.put(34, "HH", 8, minor)     # version 8.minor
        self.put(42, "I", 0xFFFFFFFF)    # no label
        self.put(46, "H", 10)            # object type VAR
        self.entry(48, 36, var_length, 0, var_at)
        self.put(114, "I", 1)            # root index
        self.put(122, "HHHIII", 50, 1, 0, 0, 1, 1)  # no date


def current_image():
    img = Image(906)
    img.header(438, 558, 348)
    # String records: text and NUL as the trailing part.
    lags, names, endogenous = 144, (148, 151, 154), 157
    img.text(lags, "1 2")
    for at, name in zip(names, ("Y1", "Y2", "Y3")):
        img.text(at, name)
    img.text(endogenous, "Y1 Y2 Y3")
    # Record 50 at 166 (58 bytes): lag entry, three doubles (1e-37 stands for NA), eight words.
    img.entry(166, 3, 4, 4, lags)
    img.put(184, "ddd", 1e-4, 1e-37, 1e-37)
    img.put(208, "8h", 0, 0, 500, 1, 0, 0, 0, -1)
    # Record 51 at 224 (68 + 3 x 18 + 2 spare = 124 bytes): three texts, three names, seven words.
    for i in range(3):
        img.entry(224 + 18 * i, 3, 9, 9, endogenous)
    for i, at in enumerate(names):
        img.entry(278 + 18 * i, 3, 3, 3, at)
    img.put(332, "7h", 0, 1, 1, 0, 10, 0, 100)
    # Record 36 at 348 (558 bytes).
    var = 348
    img.entry(var + 0, 3, 9, 9, endogenous)    # endogenousText
    img.entry(var + 54, 3, 4, 4, lags)         # lagPairsText
    for offset in (72, 90, 108):               # the impulse texts
        img.entry(var + offset, 3, 9, 9, endogenous)
    img.put(var + 378, "11h", 0, 1, 0, 10, 0, 1, 1, 0, 3, 3, 0)
    img.put(var + 400, "ii", 0, 0)             # observations, estimation time
    img.entry(var + 426, 50, 58, 0, 166)       # johansenSpec
    img.entry(var + 444, 51, 124, 0, 224)      # impulseSettings
    img.put(var + 552, "3h", 2, 2, 12)         # lagCount, maxLag, correlogramLags
    return bytes(img.bytes)


def old_image(lag_text):
    img = Image(560)
    img.header(429, 408, 152)
    length = img.text(144, lag_text)
    img.entry(152 + 54, 3, length, length, 144)  # lagPairsText
    img.put(152 + 378, "h", 1)                   # varType: VEC
    img.put(152 + 394, "h", 3)                   # headerLineCount
    img.put(152 + 398, "h", 1)                   # isEstimated
    return bytes(img.bytes)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    seeds = {
        "var_current_handmade": current_image(),
        "var_old_handmade": old_image("1 2 6 6"),
        "var_old_bad_lags": old_image("2 1"),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
