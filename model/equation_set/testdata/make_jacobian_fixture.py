#!/usr/bin/python3
# Makes the Jacobian fixture of the equation-set tests with SymPy (python3-sympy 1.11.1,
# numpy 1.24.2, Debian's /usr/bin/python3): random sets of four equations
# Yi = f_i(Y1..Y4, X) in LOG, EXP, powers, products and ratios of up to four variables,
# a random point for each set, the residual Jacobian J(i, j) = d(Yi - f_i)/dYj there
# (sympy.diff evaluated at 30 digits) and |det J| (numpy.linalg.det).
# Rerun from this folder: /usr/bin/python3 make_jacobian_fixture.py
# Writes jacobian_sets.csv (set, equation, text), jacobian_points.csv (set, Y1..Y4, X) and
# jacobian_expected.csv (set, row, column, value), jacobian_determinants.csv (set, absdet).
import csv
import random

import numpy
import sympy

random.seed(20261215)
SETS = 75
Y = sympy.symbols("Y1 Y2 Y3 Y4")
X = sympy.Symbol("X")
ALL = list(Y) + [X]
NAMES = ["Y1", "Y2", "Y3", "Y4", "X"]


def term(count):
    """A random term in up to `count` of the variables, as our text and as sympy."""
    picks = random.sample(range(5), k=random.randint(1, count))
    kind = random.choice(["log", "exp", "pow", "prod", "ratio", "sqrt"])
    a = NAMES[picks[0]]
    b = NAMES[picks[1]] if len(picks) > 1 else "X"
    c = NAMES[picks[2]] if len(picks) > 2 else None
    if kind == "log":
        text = f"LOG({a})" if c is None else f"LOG({a}*{b}+{c})"
    elif kind == "exp":
        text = f"EXP(0.3*{a})" if c is None else f"EXP(0.2*{a}-0.1*{b}*{c})"
    elif kind == "pow":
        text = f"{a}^2" if c is None else f"{a}^2*{b}^3/{c}"
    elif kind == "prod":
        text = f"{a}*{b}" if c is None else f"{a}*{b}*{c}"
    elif kind == "ratio":
        text = f"{a}/{b}" if c is None else f"({a}+{b})/{c}"
    else:
        text = f"{a}^0.5" if c is None else f"({a}*{b})^1.5*{c}"
    if len(picks) > 3:
        text = f"{text}*{NAMES[picks[3]]}"
    return text


def to_sympy(text):
    return sympy.sympify(text.replace("^", "**").replace("LOG", "log").replace("EXP", "exp"),
                         locals={n: s for n, s in zip(NAMES, ALL)})


with open("jacobian_sets.csv", "w", newline="") as sets_file, \
        open("jacobian_points.csv", "w", newline="") as points_file, \
        open("jacobian_expected.csv", "w", newline="") as expected_file, \
        open("jacobian_determinants.csv", "w", newline="") as det_file:
    sets = csv.writer(sets_file)
    points = csv.writer(points_file)
    expected = csv.writer(expected_file)
    dets = csv.writer(det_file)
    sets.writerow(["set", "equation", "text"])
    points.writerow(["set"] + NAMES)
    expected.writerow(["set", "row", "column", "value"])
    dets.writerow(["set", "absdet"])
    for s in range(SETS):
        point = {v: sympy.Rational(random.randint(50, 200), 100) for v in ALL}
        points.writerow([s] + [repr(float(point[v])) for v in ALL])
        J = numpy.zeros((4, 4))
        for i in range(4):
            terms = [term(4) for _ in range(random.randint(1, 3))]
            coefs = [random.choice([0.5, -0.25, 0.2, -0.1, 0.3]) for _ in terms]
            rhs = " + ".join(f"{c}*{t}" for c, t in zip(coefs, terms)).replace("+ -", "- ")
            text = f"Y{i + 1} = {rhs}"
            sets.writerow([s, i, text])
            residual = Y[i] - to_sympy(rhs)
            for j in range(4):
                value = sympy.diff(residual, Y[j]).subs(point).evalf(30)
                J[i, j] = float(value)
                expected.writerow([s, i, j, repr(float(value))])
        dets.writerow([s, repr(abs(float(numpy.linalg.det(J))))])
