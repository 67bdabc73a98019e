#!/usr/bin/python3
# Writes spec_set.zf1, the workfile fixture of tests/model: an annual workfile 1990-1999 holding
# one text-specified equation set SPEC, written byte by byte from the file layout (header,
# directory, records) with the set as a text record of record type 43: a zero short, the text
# length, the two pane shorts, and the text with its terminating zero as trailing part.
# Nothing here comes from the program. Rerun from this folder:
#   /usr/bin/python3 make_rpn_model_workfile.py
import struct

TEXT = b"' a two-equation model\r\nY = 0.5*Z + X\r\nZ = 0.2*Y\r\n"
STAMP = 1700000000          # file and object time stamp
OBS = 10                    # 1990 .. 1999
SAMPLE_TEXT = b"1990 1999"


def obj_entry(kind, total, trailing, position, attached=0):
    return struct.pack("<HiiII", kind, total, trailing, position, attached)


def date_record(frequency, periods, form, year, period, day):
    return struct.pack("<hhhiii", frequency, periods, form, year, period, day)


def nob_entry(entry, name, object_type, persistent):
    out = bytearray(70)
    out[0:18] = entry
    out[18:18 + len(name)] = name
    struct.pack_into("<H", out, 48, 0)              # conversion word
    struct.pack_into("<I", out, 50, 0)              # no label
    struct.pack_into("<I", out, 54, STAMP)          # time stamp
    struct.pack_into("<h", out, 58, object_type)
    struct.pack_into("<I", out, 60, 1049184)        # directory entry stamp
    out[64] = persistent
    out[65] = 0                                     # view code
    return bytes(out)


HEADER = 144
DIRECTORY = 30 + 2 * 70
position = HEADER + DIRECTORY

# The text record (type 43): 10 bytes of main part, then the text and its zero.
text_main = struct.pack("<hihh", 0, len(TEXT), 0, 0)
text_trailing = TEXT + b"\0"
text_at = position
text_entry = obj_entry(43, len(text_main) + len(text_trailing), len(text_trailing), text_at)
position += len(text_main) + len(text_trailing)

# The sample's text (command text record, type 8): the characters and a zero.
sample_text = SAMPLE_TEXT + b"\0"
sample_text_at = position
sample_text_entry = obj_entry(8, len(sample_text), len(sample_text), sample_text_at)
position += len(sample_text)

# The workfile sample (type 5): text entry, count, first, last, gaps, included,
# excluded, the date record and one include flag per observation.
sample = (sample_text_entry + struct.pack("<iiiiii", OBS, 0, OBS - 1, 0, OBS, 0)
          + date_record(0, 1, 0, 1990, 1, 1) + bytes([1] * OBS))
sample_at = position
sample_entry = obj_entry(5, len(sample), 0, sample_at)
position += len(sample)

# The root (type 4): the object count and directory indices, the sample, the
# workfile's name (empty) and label (none).
root = (struct.pack("<ii", 1, 1) + sample_entry + obj_entry(3, 0, 0, 0) + obj_entry(0, 0, 0, 0))
root_at = position
root_entry = obj_entry(4, len(root), 0, root_at)
position += len(root)

directory = (struct.pack("<iii", 1, 2, 0) + obj_entry(0, 0, 0, 0)
             + nob_entry(text_entry, b"SPEC", 6, 1)
             + nob_entry(root_entry, b"", 0, 0))
assert len(directory) == DIRECTORY

header = bytearray(HEADER)
header[0:22] = b"New Vantrope Workfile\0"
header[32] = 0                                      # little-endian
header[33] = 0                                      # a workfile, not an image
struct.pack_into("<HH", header, 34, 8, 438)         # version 8.438
struct.pack_into("<Ii", header, 38, 0, -1)          # no label text
struct.pack_into("<h", header, 46, 33)              # a workfile
header[70:88] = obj_entry(1, DIRECTORY, 0, HEADER)  # the directory
struct.pack_into("<I", header, 114, 2)              # the root's directory index
struct.pack_into("<I", header, 118, STAMP)
header[122:140] = date_record(0, 1, 0, 1990, 1, 1)
struct.pack_into("<i", header, 140, OBS)

with open("spec_set.zf1", "wb") as out:
    out.write(bytes(header) + directory + text_main + text_trailing + sample_text + sample + root)
# The record's bytes as they must come back from a save: main part and trailing part.
with open("spec_set_record.hex", "w") as out:
    out.write((text_main + text_trailing).hex() + "\n")
