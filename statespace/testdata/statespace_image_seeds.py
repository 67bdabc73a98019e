#!/usr/bin/env python3
"""Writes hand-made one-object images of state-space objects (records 49 and 42), field by field
from the record layouts, as fixtures of statespace/statespace_record_test.cpp and as seeds of the
workfile readers' fuzz target (workfile/store/fuzz_corpus/image_reader_fuzz/).

Made by the project from the layout tables alone; no file of another program is used.

Readable images:
  sspace_current_handmade   version 8.438, type 49: the Nile text, names, sample "1871 1970",
                            100 observations, one message, option "M=100", estimated at
                            1234567890, log likelihood -632.5, a one-element coefficient vector
                            (9.5) and coefficient names "C(1) "
  sspace_42_v800438         the same as type 42 (read in the current layout, results kept)
  sspace_49_v800021         the same record in a file of version 8.21 (current layout, text
                            translated from the version-3 language, results cleared); its text is
                            a version-3 text
  sspace_old_v800021        type 42 of version 8.21 in the older layout: the version-3 text,
                            coefficient names "C(1) C(2) ", all names "SV1 Y ", sample
                            "1 50", time 1234567890, options "M=100" and "B", one message,
                            results (a coefficient vector, the objects 20-27) all to be dropped
  sspace_options_50         type 49 with 50 option entries, all inside the record: the first 20
                            are kept and the fields after them read in step

Refused images (error 502 and no object, except where noted):
  sspace_bad_messages_200   message count 200 in a 100-byte record
  sspace_bad_options_50     option count 50 in a record sized for 20
  sspace_bad_negative       message count -1
  sspace_bad_text_length    text length one more than the trailing block holds
  sspace_bad_block_cut      the file cut inside the text block (the storage layer's own check of
                            the record's entry refuses it first, error 49)
  sspace_bad_no_nul         a text block whose last byte is no NUL
  sspace_bad_member_outside the coefficient vector's entry points past the end of the file

Run: python3 statespace_image_seeds.py OUTPUT_FOLDER (standard library only).
"""
import os
import struct
import sys

NILE = "@SIGNAL NILE = SV1 + [VAR = EXP(C(1))]\r\n@STATE SV1 = SV1(-1) + [VAR = EXP(C(2))]\r\n"
OLD_TEXT = "Y = C(1) + SV1\r\n@STATE SV1 = SV1(-1) + C(2)*SV1(-2)\r\n"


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
        # A string record (type 3): the text and its NUL, all trailing; none for "".
        if not value:
            return (3, 0, 0, 0)
        data = value.encode() + b"\0"
        return (3, len(data), len(data), self.append(data))

    def vector(self, values):
        # A vector record (type 14): rows, columns, 0, row origin, count, flags; the doubles.
        n = len(values)
        main = struct.pack("<iiiiiH", n, 1, 0, 0, n, 0)
        data = struct.pack("<%dd" % n, *values)
        return (14, len(main) + len(data), len(data), self.append(main + data))

    def finish(self, record_type, body, trailing, version):
        position = self.append(bytes(body) + trailing)
        self.put(0, "12s", b"Zolvin File\0")
        self.put(33, "B", 1)                    # one-object image
        self.put(34, "HH", version // 100000, version % 100000)
        self.put(42, "I", 0xFFFFFFFF)           # no label
        self.put(46, "H", 13)                   # object type SSPACE
        self.put(48, "HiiII", record_type, len(body) + len(trailing), len(trailing), position, 0)
        self.put(114, "I", 1)                   # root index
        self.put(122, "HHHIII", 50, 1, 0, 0, 1, 1)  # no date
        return bytes(self.bytes)


def put_entry(body, at, record):
    struct.pack_into("<HiiII", body, at, *record, 0)


def current_image(record_type=49, version=800438, text=NILE, option_count=20, options=20,
                  message_count=None, size=None, length=None, trailing=None,
                  coefs_outside=False):
    """The current layout. option_count is the count written, options the entries present."""
    img = Image()
    signal = img.string("NILE ")
    state = img.string("SV1 ")
    sample = img.string("1871 1970")
    message = img.string("Method: Maximum likelihood (Marquardt)")
    option_records = [img.string("M=100")] + [img.string("O%d" % i) for i in range(1, options)]
    names = img.string("C(1) ")
    coefs = img.vector([9.5])
    c = 1
    if size is None:
        size = 622 + 18 * c + 18 * (options - 20)
    body = bytearray(size)
    struct.pack_into("<hi", body, 0, 0, len(text) if length is None else length)
    put_entry(body, 6, signal)
    put_entry(body, 24, state)
    put_entry(body, 42, sample)
    # sampleObs, informative, partial, signals, states, evar, diffuse, dup, expr, estimated
    struct.pack_into("<iHHhhhhhhh", body, 60, 100, 40000, 2, 1, 1, 0, 1, 0, 0, 1)
    struct.pack_into("<I", body, 82, 1234567890)
    struct.pack_into("<hh", body, 86, c if message_count is None else message_count, option_count)
    at = 90
    if size >= at + 18:
        put_entry(body, at, message)
    at += 18 * c
    for record in option_records:
        if at + 18 <= size:
            put_entry(body, at, record)
        at += 18
    if at + 172 <= size:
        struct.pack_into("<d", body, at, -632.5)
        # at + 8 .. at + 116: six empty result entries
        put_entry(body, at + 116, names)
        struct.pack_into("<h", body, at + 134, 1)
        if coefs_outside:
            coefs = (14, coefs[1], coefs[2], 0x7FFFFF00)
        put_entry(body, at + 136, coefs)
    if trailing is None:
        trailing = text.encode() + b"\0"
    return img.finish(record_type, body, trailing, version)


def old_image():
    """The older layout of type 42 (version 8.21), in its reading order."""
    img = Image()
    first_names = img.string("C(9) ")
    all_names = img.string("SV1 Y ")
    sample = img.string("1 50")
    coefs = img.vector([0.25])
    message = img.string("Estimated long ago")
    option1 = img.string("M=100")
    option2 = img.string("B")
    result = img.vector([1.0])
    names = img.string("C(1) C(2) ")
    c, o = 1, 2
    body = bytearray(344 + 18 * (c + o))
    put_entry(body, 0, first_names)         # 1: replaced by 33
    put_entry(body, 18, all_names)          # 2
    put_entry(body, 36, sample)             # 3
    put_entry(body, 54, coefs)              # 4: coefs, dropped
    # 5-7: coefCov, signalCov, signalStats: empty
    text = OLD_TEXT.encode()
    # 8 view flag, 9 L, 10 estimated, 11 coefCount, 12 time, 13 sampleObs, 14, 15 c, 16 o
    struct.pack_into("<hihhIihhh", body, 126, 0, len(text), 1, 2, 1234567890, 50, 7, c, o)
    at = 150
    put_entry(body, at, message)            # 17
    put_entry(body, at + 18, option1)       # 18
    put_entry(body, at + 36, option2)
    at += 18 * (c + o)
    struct.pack_into("<h", body, at, 3)     # 19
    put_entry(body, at + 2, result)         # 20-21: old objects 5 and 6
    struct.pack_into("<hh", body, at + 38, 4, 5)  # 22-23
    put_entry(body, at + 42, result)        # 24-27: old objects 3, 4, 1, 2
    struct.pack_into("<h", body, at + 114, 1)     # 28 diffuse states
    # 29-31: three empty string entries, 32 a word
    struct.pack_into("<h", body, at + 170, 6)
    put_entry(body, at + 172, names)        # 33
    struct.pack_into("<hh", body, at + 190, 8, 9)  # 34-35
    assert at + 194 == len(body)
    return img.finish(42, body, text + b"\0", 800021)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    good = current_image()
    cut = good[:-5]
    seeds = {
        "sspace_current_handmade": good,
        "sspace_42_v800438": current_image(record_type=42),
        "sspace_49_v800021": current_image(version=800021, text=OLD_TEXT),
        "sspace_old_v800021": old_image(),
        "sspace_options_50": current_image(option_count=50, options=50),
        "sspace_bad_messages_200": current_image(message_count=200, size=100),
        "sspace_bad_options_50": current_image(option_count=50),
        "sspace_bad_negative": current_image(message_count=-1),
        "sspace_bad_text_length": current_image(length=len(NILE) + 1),
        "sspace_bad_block_cut": cut,
        "sspace_bad_no_nul": current_image(trailing=NILE.encode() + b"X"),
        "sspace_bad_member_outside": current_image(coefs_outside=True),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
