# make_brent_roots.py: the roots of three test functions by scipy.optimize.brentq, to full
# precision, for the root finder's tests. Run: /usr/bin/python3 make_brent_roots.py > brent_roots.csv
import math

from scipy.optimize import brentq

functions = [
    ("cubic", lambda x: x**3 - 2 * x - 5, 2.0, 3.0),
    ("cosine", lambda x: math.cos(x) - x, 0.0, 1.0),
    ("exponential", lambda x: math.exp(x) - 10, 0.0, 5.0),
]

print("function,root")
for name, f, a, b in functions:
    root = brentq(f, a, b, xtol=1e-300, rtol=4 * 2.220446049250313e-16, maxiter=1000)
    print(f"{name},{root!r}")
