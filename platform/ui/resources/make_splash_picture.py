#!/usr/bin/env python3
"""make_splash_picture.py: draws the 400 x 250 picture of the about box and the splash (SP_BM)
as the resource file's pixel rows, one letter a pixel (k black, w white, G grey, b navy, B blue,
r red, g green, y yellow), and writes them after the bitmap's line in zolvin.res, replacing any
rows there. The picture is the program's own: its name in block letters over a small chart.
Usage: make_splash_picture.py [zolvin.res]"""
import math
import os
import sys

WIDTH, HEIGHT = 400, 250

# 5 x 7 block letters of the name.
GLYPHS = {
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
}


def picture():
    rows = [["w"] * WIDTH for _ in range(HEIGHT)]

    def fill(left, top, right, bottom, letter):
        for y in range(max(top, 0), min(bottom, HEIGHT)):
            for x in range(max(left, 0), min(right, WIDTH)):
                rows[y][x] = letter

    # The band with the name, a yellow rule under it and a blue foot.
    fill(0, 0, WIDTH, 92, "b")
    fill(0, 92, WIDTH, 97, "y")
    fill(0, 244, WIDTH, HEIGHT, "B")
    scale, gap = 8, 8
    name = "ZOLVIN"
    width = len(name) * 5 * scale + (len(name) - 1) * gap
    left = (WIDTH - width) // 2
    top = (92 - 7 * scale) // 2
    for index, letter in enumerate(name):
        at = left + index * (5 * scale + gap)
        for y, line in enumerate(GLYPHS[letter]):
            for x, mark in enumerate(line):
                if mark == "#":
                    fill(at + x * scale, top + y * scale, at + (x + 1) * scale,
                         top + (y + 1) * scale, "w")

    # The chart: grey axes, green bars and a red line through their tops.
    plot_left, plot_right, plot_top, plot_bottom = 40, 362, 112, 232
    fill(plot_left - 2, plot_top, plot_left, plot_bottom + 2, "G")
    fill(plot_left - 2, plot_bottom, plot_right, plot_bottom + 2, "G")
    count = 12
    step = (plot_right - plot_left) / count
    tops = []
    for k in range(count):
        value = 0.35 + 0.045 * k + 0.12 * math.sin(k * 0.9)
        height = int(round(value * (plot_bottom - plot_top)))
        x0 = int(plot_left + k * step + step * 0.2)
        x1 = int(plot_left + (k + 1) * step - step * 0.2)
        fill(x0, plot_bottom - height, x1, plot_bottom, "g")
        tops.append(((x0 + x1) / 2, plot_bottom - height - 8))
    for (xa, ya), (xb, yb) in zip(tops, tops[1:]):
        steps = int(max(abs(xb - xa), abs(yb - ya))) * 2
        for s in range(steps + 1):
            x = xa + (xb - xa) * s / steps
            y = ya + (yb - ya) * s / steps
            fill(int(x) - 1, int(y) - 1, int(x) + 2, int(y) + 2, "r")
    return ["".join(row) for row in rows]


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                               "zolvin.res")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    head = "bitmap|SP_BM|%d|%d" % (WIDTH, HEIGHT)
    at = lines.index(head)
    end = at + 1
    while end < len(lines) and lines[end].startswith("pixels|"):
        end += 1
    lines[at + 1:end] = ["pixels|" + row for row in picture()]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
