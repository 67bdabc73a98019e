# make_linear_coefficients.py: writes linear_coefficients.csv, sympy's answers on the linearity
# and the linear coefficients of generated expressions in the symbols X, X(-1) and SV1.
#
# Each case is an expression in the program's formula syntax over the series X, X(-1), the
# state name SV1, the series Z and the coefficients C(2) and C(3). sympy decides whether it is
# linear (affine) in {X, X(-1), SV1}: every second partial derivative in those symbols is zero.
# For a linear case it gives, at a random point (C(2), C(3), Z), the value of the part free of
# the three symbols (the expression with them set to 0) and of the coefficient of each symbol
# (the first derivative); a nonlinear case leaves those fields empty.
# Row: case, text, linear (0/1), c2, c3, z, constant, coef X, coef X(-1), coef SV1 ("%.17g").
# Made with /usr/bin/python3 and python3-sympy 1.11.1 (Debian); rerun with
#   /usr/bin/python3 make_linear_coefficients.py > linear_coefficients.csv
# from this folder. The generator is seeded, so a rerun writes the same file.
import csv
import random
import sys

import sympy as sp

X, X1, SV1, Z, C2, C3 = sp.symbols("X X1 SV1 Z C2 C3")
STATES = [X, X1, SV1]
random.seed(20261215)

# Pieces as (program text, sympy expression); the program text is parenthesised where used.
# In the program's formulas SQR is the square root and LOG the natural logarithm.
COEFFICIENT_PIECES = [
    ("C(2)", C2),
    ("C(3)", C3),
    ("EXP(C(2))", sp.exp(C2)),
    ("Z", Z),
    ("Z*C(3)", Z * C3),
    ("C(2)^2", C2**2),
    ("SQR(C(3))", sp.sqrt(C3)),
    ("LOG(C(3))", sp.log(C3)),
    ("1.5", sp.Rational(3, 2)),
    ("-2", sp.Integer(-2)),
    ("Z/C(2)", Z / C2),
]
STATE_PIECES = [("X", X), ("X(-1)", X1), ("SV1", SV1)]
NONLINEAR_PIECES = [
    ("X*X(-1)", X * X1),
    ("LOG(X)", sp.log(X)),
    ("X^2", X**2),
    ("EXP(SV1)", sp.exp(SV1)),
    ("X/SV1", X / SV1),
    ("C(2)*X*SV1", C2 * X * SV1),
    ("SQR(X(-1))", sp.sqrt(X1)),
    ("1/X", 1 / X),
]


def random_linear():
    """A sum of coefficient*state terms, a free part, and sometimes a scaled sum."""
    terms_text, terms_expr = [], []
    for _ in range(random.randint(1, 4)):
        coef_text, coef_expr = random.choice(COEFFICIENT_PIECES)
        state_text, state_expr = random.choice(STATE_PIECES)
        if random.random() < 0.5:
            terms_text.append("(%s)*%s" % (coef_text, state_text))
        else:
            terms_text.append("%s*(%s)" % (state_text, coef_text))
        terms_expr.append(coef_expr * state_expr)
    if random.random() < 0.7:
        free_text, free_expr = random.choice(COEFFICIENT_PIECES)
        terms_text.append("(%s)" % free_text)
        terms_expr.append(free_expr)
    text = " + ".join(terms_text)
    expression = sum(terms_expr)
    if random.random() < 0.3:
        coef_text, coef_expr = random.choice(COEFFICIENT_PIECES)
        text = "(%s)*(%s)" % (coef_text, text)
        expression = coef_expr * expression
    if random.random() < 0.2:
        coef_text, coef_expr = random.choice(COEFFICIENT_PIECES)
        text = "(%s)/(%s)" % (text, coef_text)
        expression = expression / coef_expr
    return text, expression


def random_nonlinear():
    text, expression = random_linear()
    piece_text, piece_expr = random.choice(NONLINEAR_PIECES)
    coef_text, coef_expr = random.choice(COEFFICIENT_PIECES)
    return "%s + (%s)*%s" % (text, coef_text, piece_text), expression + coef_expr * piece_expr


def is_linear(expression):
    for a in STATES:
        for b in STATES:
            if sp.simplify(sp.diff(expression, a, b)) != 0:
                return False
    return True


def value(expression, point):
    return float(sp.N(expression.subs(point), 30))


def main():
    writer = csv.writer(sys.stdout, lineterminator="\n")
    writer.writerow(["case", "text", "linear", "c2", "c3", "z", "constant", "coef_x",
                     "coef_x1", "coef_sv1"])
    for case in range(300):
        text, expression = random_linear() if case % 3 != 2 else random_nonlinear()
        # C(3) stays positive for its logarithm and square root; C(2) away from 0.
        c2 = random.choice([-1, 1]) * random.uniform(0.3, 2.5)
        c3 = random.uniform(0.2, 3.0)
        z = random.uniform(-3.0, 3.0)
        point = {C2: c2, C3: c3, Z: z}
        linear = is_linear(expression)
        row = [case + 1, text, int(linear), "%.17g" % c2, "%.17g" % c3, "%.17g" % z]
        if linear:
            zero = {s: 0 for s in STATES}
            row.append("%.17g" % value(expression.subs(zero), point))
            for s in STATES:
                row.append("%.17g" % value(sp.diff(expression, s), point))
        else:
            row += ["", "", "", ""]
        writer.writerow(row)


if __name__ == "__main__":
    main()
