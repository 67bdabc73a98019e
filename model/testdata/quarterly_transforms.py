# quarterly_transforms.py: the transforms of a model's result graphs on quarterly data, the
# reference of the model result tests. Made with Python 3 and numpy (Debian packages); rerun
# from this folder with `/usr/bin/python3 quarterly_transforms.py`. The series y = x + 1 with
# x(t) = 100 + t + 5 sin(t), t = 0 .. 23 (1990Q1-1995Q4), is what the model "y = x + 1" solves
# to; written to quarterly_transforms.csv with its one-period and one-year differences
# (numpy.diff), and 100 times the one-period, annual-rate and one-year percent changes
# (pandas-style pct_change worked with numpy: x(t) / x(t - L) - 1; the annual rate
# (x(t) / x(t - 1))^4 - 1). NA where t - L is before the first quarter.
import numpy as np

t = np.arange(24, dtype=float)
x = 100 + t + 5 * np.sin(t)
y = x + 1


def lagged(v, lag):
    out = np.full_like(v, np.nan)
    out[lag:] = v[:-lag]
    return out


dif = np.concatenate([[np.nan], np.diff(y)])
dify = np.concatenate([[np.nan] * 4, y[4:] - y[:-4]])
pch = 100 * (y / lagged(y, 1) - 1)
pcha = 100 * ((y / lagged(y, 1)) ** 4 - 1)
pchy = 100 * (y / lagged(y, 4) - 1)
with open("quarterly_transforms.csv", "w") as out:
    out.write("x,y,dif,dify,pch,pcha,pchy\n")
    for row in zip(x, y, dif, dify, pch, pcha, pchy):
        out.write(",".join("NA" if np.isnan(v) else repr(float(v)) for v in row) + "\n")
