# table_layout.py: the text form of the VEC estimation table, shared by the scripts of this folder
# that lay out expected output from peer figures: a label column of 21 characters and columns of
# 12, numbers best fit in 9 characters (standard errors in 8 within "( )", t-statistics in 8
# within "[ ]").
import math

W = 21 + 12 * 4


def fmt(x, w):
    """x best fit in w characters, right-aligned; NA for a missing value."""
    if isinstance(x, float) and math.isnan(x):
        return 'NA'.rjust(w)
    a = abs(x)
    if a != 0 and a < 1e-4:
        s = f"{x:.{w-7}E}"
    else:
        n = max(1, int(math.floor(math.log10(a))) + 1) if a > 0 else 1
        s = f"{x:.{max(w - 2 - n, 0)}f}"
    return s.rjust(w)


def line(label, cells):
    """A row: cells are (column, text, kind), kind v value, p parentheses, t brackets, c centred."""
    s = label
    for col, text, kind in cells:
        end = 21 + 12 * col - {'v': 2, 'p': 1, 't': 1}.get(kind, 0)
        if kind == 'c':
            start = 21 + 12 * (col - 1) + (12 - len(text)) // 2
        else:
            start = end - len(text)
        s = s.ljust(start) + text
    return s.rstrip()
