#!/usr/bin/env python3
"""Prints the advance widths of the printable ASCII characters and the vertical
metrics of a TrueType font, in its design units, as C++ initialisers for the
fixed font table (platform/draw/font_table.cpp).

    font_metrics.py FONT.ttf

Run once by hand over Debian's fonts-liberation files (LiberationSans-Regular.ttf,
LiberationSans-Bold.ttf); the build reads only the committed numbers.
Standard library only: the few tables needed are read with struct.
"""
import struct
import sys


def tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    found = {}
    for k in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * k:28 + 16 * k])
        found[tag.decode("latin-1")] = data[offset:offset + length]
    return found


def character_map(cmap):
    """Code point -> glyph for the BMP from the Unicode format-4 subtable."""
    count = struct.unpack(">H", cmap[2:4])[0]
    for k in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * k:12 + 8 * k])
        if (platform, encoding) not in ((3, 1), (0, 3)):
            continue
        table = cmap[offset:]
        if struct.unpack(">H", table[0:2])[0] != 4:
            continue
        segments = struct.unpack(">H", table[6:8])[0] // 2
        ends = struct.unpack(">%dH" % segments, table[14:14 + 2 * segments])
        base = 16 + 2 * segments
        starts = struct.unpack(">%dH" % segments, table[base:base + 2 * segments])
        deltas = struct.unpack(">%dh" % segments, table[base + 2 * segments:base + 4 * segments])
        range_at = base + 4 * segments
        ranges = struct.unpack(">%dH" % segments, table[range_at:range_at + 2 * segments])
        glyphs = {}
        for s in range(segments):
            for code in range(starts[s], ends[s] + 1):
                if code == 0xFFFF:
                    continue
                if ranges[s] == 0:
                    glyph = (code + deltas[s]) & 0xFFFF
                else:
                    at = range_at + 2 * s + ranges[s] + 2 * (code - starts[s])
                    glyph = struct.unpack(">H", table[at:at + 2])[0]
                    if glyph:
                        glyph = (glyph + deltas[s]) & 0xFFFF
                glyphs[code] = glyph
        return glyphs
    raise SystemExit("no Unicode character map")


def main():
    data = open(sys.argv[1], "rb").read()
    t = tables(data)
    units_per_em = struct.unpack(">H", t["head"][18:20])[0]
    ascender, descender, line_gap = struct.unpack(">hhh", t["hhea"][4:10])
    metric_count = struct.unpack(">H", t["hhea"][34:36])[0]
    win_ascent, win_descent = struct.unpack(">HH", t["OS/2"][74:78])
    average = struct.unpack(">h", t["OS/2"][2:4])[0]
    advances = [struct.unpack(">H", t["hmtx"][4 * g:4 * g + 2])[0] for g in range(metric_count)]
    glyphs = character_map(t["cmap"])

    def advance(code):
        glyph = glyphs.get(code, 0)
        return advances[min(glyph, metric_count - 1)]

    height = win_ascent + win_descent
    external = max(0, line_gap - (height - (ascender - descender)))
    print("// units per em %d" % units_per_em)
    print("// ascent %d, descent %d (cell height %d), external leading %d" %
          (win_ascent, win_descent, height, external))
    row = [advance(c) for c in range(32, 127)]
    print("{" + ", ".join(str(v) for v in row) + "}")
    print("// 'o' %d, average character width %d" % (advance(ord("o")), average))


if __name__ == "__main__":
    main()
