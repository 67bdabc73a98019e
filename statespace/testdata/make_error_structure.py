# make_error_structure.py: writes error_structure.csv, sympy's joint disturbance variances of
# generated state-space specifications.
#
# Each specification has 1 to 3 signal equations (Y, Y2, Y3) and 1 to 3 state equations
# (SV1, SV2, SV3) in the program's specification language. An equation's error is either a sum
# of named errors (E1, E2, E3, declared by @ENAME lines, shared between equations) with loadings
# such as 0.5*E1 or C(4)*E2, an inline bracket term "[var = ...]", or nothing. The named errors
# get variances and covariances from @EVAR lines. sympy reads every equation's text (the
# program's syntax translated: C(k) -> Ck, ^ -> **, EXP -> exp, X(-1) -> X_1), takes the
# loadings as the derivatives by the named errors, and forms the disturbance variance
# L V L' over the equations (signals first, then states, each in text order), V the variance of
# the error terms (named, then inline). The blocks H (signals), Q (states) and G (states by
# signals) are evaluated at the coefficient vector of the "coef" rows.
# Rows: "coef", k, value; "spec", id, the lines joined by ";"; "H"/"Q"/"G", id, i, j, value
# ("%.17g"; H and Q lower triangles).
# Made with /usr/bin/python3 and python3-sympy 1.14.0 (Debian); rerun with
#   /usr/bin/python3 make_error_structure.py > error_structure.csv
# from this folder. The generator is seeded, so a rerun writes the same file.
import random
import re
import sys

import sympy as sp

random.seed(20261216)
COEFS = [round(random.uniform(-1.5, 1.5), 6) for _ in range(10)]
C = sp.symbols("C1:11")
VALUES = {C[k]: sp.Float(COEFS[k], 30) for k in range(10)}

LOADINGS = ["", "0.5*", "-2*", "C(4)*", "EXP(C(5))*", "C(6)^2*", "0.25*C(7)*"]
VARIANCES = ["EXP(C(1))", "C(2)^2", "0.25", "2*EXP(C(3))", "C(8)^2 + 1", "EXP(C(9)/2)"]
COVARIANCES = ["C(10)", "0.5*C(2)", "-0.125", "C(4)*C(5)"]


def to_sympy(text):
    text = re.sub(r"C\((\d+)\)", r"C\1", text)
    text = re.sub(r"([A-Z]+\d*)\(-1\)", r"\1_1", text)
    text = text.replace("^", "**").replace("EXP", "exp")
    names = {"C%d" % (k + 1): C[k] for k in range(10)}
    for k in range(1, 4):
        for name in ("E%d" % k, "SV%d" % k, "SV%d_1" % k):
            names[name] = sp.Symbol(name)
    return sp.sympify(text, locals=names)


def named_sum(names):
    return " + ".join(random.choice(LOADINGS) + name for name in names)


def specification():
    signals = random.randint(1, 3)
    states = random.randint(1, 3)
    named = ["E%d" % (k + 1) for k in range(random.randint(0, 3))]
    lines = []
    others = []  # @ENAME and @EVAR lines, placed anywhere among the equations
    if named:
        others.append("@ename " + " ".join(named))
    equations = []  # (text of the right side, inline variance or None)
    for kind, count in (("signal", signals), ("state", states)):
        for k in range(count):
            if kind == "signal":
                right = " + ".join(random.sample(["SV%d" % (s + 1) for s in range(states)],
                                                 random.randint(1, states)))
                right = random.choice(["", "C(1) + "]) + right
            else:
                right = "C(%d)*SV%d(-1)" % (random.randint(1, 10), k + 1)
            choice = random.random()
            variance = None
            if named and choice < 0.5:
                right += " + " + named_sum(random.sample(named, random.randint(1, len(named))))
            elif choice < 0.85:
                variance = random.choice(VARIANCES)
            equations.append((kind, k, right, variance))
    if all(v is None for *_, v in equations) and not named:
        kind, k, right, _ = equations[0]
        equations[0] = (kind, k, right, VARIANCES[0])
    for kind, k, right, variance in equations:
        bracket = "" if variance is None else " + [var = %s]" % variance
        if kind == "signal":
            name = "Y" if k == 0 else "Y%d" % (k + 1)
            lines.append("%s = %s%s" % (name, right, bracket))
        else:
            lines.append("@state SV%d = %s%s" % (k + 1, right, bracket))
    evars = {}
    for a in range(len(named)):
        evars[(a, a)] = random.choice(VARIANCES)
        others.append("@evar var(%s) = %s" % (named[a], evars[(a, a)]))
        for b in range(a):
            if random.random() < 0.4:
                evars[(a, b)] = random.choice(COVARIANCES)
                others.append("@evar cov(%s, %s) = %s" % (named[a], named[b], evars[(a, b)]))
    for line in others:
        lines.insert(random.randint(0, len(lines)), line)
    # The joint variance from sympy's reading of the equations.
    errors = [sp.Symbol(name) for name in named]
    inline = [v for *_, v in equations if v is not None]
    terms = len(errors) + len(inline)
    rows = len(equations)
    L = sp.zeros(rows, terms)
    V = sp.zeros(terms, terms)
    for (a, b), text in evars.items():
        V[a, b] = V[b, a] = to_sympy(text)
    column = len(errors)
    for row, (kind, k, right, variance) in enumerate(equations):
        expression = to_sympy(right)
        for j, e in enumerate(errors):
            L[row, j] = sp.diff(expression, e)
        if variance is not None:
            L[row, column] = 1
            V[column, column] = to_sympy(variance)
            column += 1
    S = (L * V * L.T).subs(VALUES)
    return lines, signals, states, S


def main():
    out = sys.stdout
    for k, value in enumerate(COEFS):
        out.write("coef,%d,%.17g\n" % (k + 1, value))
    for case in range(300):
        lines, n, m, S = specification()
        out.write("spec,%d,%s\n" % (case, ";".join(lines)))
        for i in range(n):
            for j in range(i + 1):
                out.write("H,%d,%d,%d,%.17g\n" % (case, i, j, float(S[i, j])))
        for i in range(m):
            for j in range(i + 1):
                out.write("Q,%d,%d,%d,%.17g\n" % (case, i, j, float(S[n + i, n + j])))
        for i in range(m):
            for j in range(n):
                out.write("G,%d,%d,%d,%.17g\n" % (case, i, j, float(S[n + i, j])))


main()
