#!/usr/bin/python3
# lag_structure_expected.py: writes the expected standard output of lag_structure.prg from the
# peer's figures alone: var/testdata/lutkepohl_e1_lag_structure.csv, made by
# var/testdata/lutkepohl_e1_lag_structure.py (statsmodels 0.13.5 with numpy). The fixed text
# (headings, labels, notes, rules) is typed here; the layout follows the text form of the
# program's tables, written out as rules below; every number is the peer's, formatted as the
# program formats it; the chi-square probabilities are computed here. Nothing here reads the
# program's output. Standard library only.
#
# Rerun from the repository root after the reference file changes:
#   /usr/bin/python3 tests/var/lag_structure_expected.py > tests/var/lag_structure.out
# and review the difference.
#
# Rows of the CSV used (statistic, row, column):
#   laglen  r 0..4 (the order): 0 LogL, 1 LR (none for order 0), 2 FPE, 3 AIC, 4 SC, 5 HQ;
#           row 5 the choices of LR, FPE, AIC, SC, HQ (columns 1..5); row -1 column 0 Tc.
#   roots   i: 0 real part, 1 imaginary part, 2 modulus of the inverse roots.
#   exog    row j (the excluded variable, 3 all the others), column e (the equation).
#   lags    row l (lag l + 1), columns 0..2 the equations, 3 joint.
import csv
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
REFERENCE = os.path.join(ROOT, "var", "testdata", "lutkepohl_e1_lag_structure.csv")

figures = {}
with open(REFERENCE, newline="") as f:
    for row in csv.DictReader(f):
        figures[(row["statistic"], int(row["row"]), int(row["column"]))] = float(row["value"])


def fig(statistic, row, col):
    return figures[(statistic, row, col)]


NAMES = ["DLI", "DLY", "DLC"]
K = len(NAMES)
LAGS = [1, 2]
SAMPLE = "1960:1 1978:4"
# The VAR's observations: 1960:1 .. 1978:4 less one for the differences and two for the lags.
T_VAR = (1978 - 1960 + 1) * 4 - 1 - max(LAGS)
TC = int(fig("laglen", -1, 0))
PMAX = 4
HEADER = ("'! source: from statsmodels' output (with numpy beside it:"
          " var/testdata/lutkepohl_e1_lag_structure.py, its figures in"
          " lutkepohl_e1_lag_structure.csv), written by tests/var/lag_structure_expected.py"
          " from the peer's figures; the notes of lag_structure.prg say how")


# --- The chi-square upper tail: Q(df / 2, x / 2), the regularized upper incomplete gamma ---

def upper_gamma_q(a, x):
    if x <= 0:
        return 1.0
    log_front = -x + a * math.log(x) - math.lgamma(a)
    if x < a + 1:
        # The series of P(a, x).
        term = total = 1.0 / a
        n = a
        for _ in range(1000):
            n += 1
            term *= x / n
            total += term
            if abs(term) < abs(total) * 1e-16:
                break
        return 1.0 - total * math.exp(log_front)
    # The continued fraction of Q(a, x) (modified Lentz).
    tiny = 1e-300
    b = x + 1 - a
    c = 1 / tiny
    d = 1 / b
    h = d
    for i in range(1, 1000):
        an = -i * (i - a)
        b += 2
        d = an * d + b
        if abs(d) < tiny:
            d = tiny
        c = b + an / c
        if abs(c) < tiny:
            c = tiny
        d = 1 / d
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-16:
            break
    return math.exp(log_front) * h


def chi2_prob(x, df):
    return upper_gamma_q(df / 2.0, x / 2.0)


# --- Number fields ---

def integer_digits_plus_one(magnitude):
    # (int)(log10(m) + 2.000000025), truncated toward zero; 1 for 0.
    if magnitude == 0:
        return 1
    return int(math.log10(magnitude) + 2.000000025)


def render(value, width, decimals, eform):
    # Right-aligned in the width; too wide by k: k decimals fewer, else stars.
    while True:
        text = ("%#.*E" if eform else "%#.*f") % (decimals, value)
        excess = len(text) - width
        if excess <= 0:
            return " " * -excess + text
        if excess >= decimals:
            return " " + "*" * max(width - 1, 0)
        decimals -= excess


def best_fit(value, width=9):
    # The best fit in width characters: the exponent form (width - 7 decimals) for very
    # large and very small magnitudes, 6 decimals below 10 (width 9), else as many as fit.
    if value is None:
        text = [" "] * width
        text[(width - 1) // 2:(width - 1) // 2 + 2] = "NA"
        return "".join(text)
    m = integer_digits_plus_one(abs(value))
    if m < -1 or m > width:
        return render(value, width, max(width - 7, 0), True)
    if m < 3:
        return render(value, width, max(width - 3, 0), False)
    if width - m - 1 >= 0:
        return render(value, width, width - m - 1, False)
    return render(value, width, 0, False)


def fixed(value, decimals):
    # A number sized to its value: decimals as given, at least two places before them.
    rounding = 0.5 / 10 ** decimals
    magnitude = abs(value)
    m = 1 if magnitude == 0 else integer_digits_plus_one(magnitude + rounding)
    return render(value, max(m, 2) + decimals + 1, decimals, False)


# --- Tables and their text form ---
# A table has column widths in characters, an optional title and rows; a row is a rule
# ('=' across the line) or cells by column, each a text with its justification: L (left),
# C (centred: (width - length) // 2 blanks before it) or R. A number cell is its field's
# text (leading blanks and all), centred as a whole. The text form: the title centred over
# the line ((W - length) // 2 blanks, W the sum of the widths), a rule of W '=', the rows, and
# a closing rule unless the last line written is one; a rule line right after an equal one is
# left out. A column moves right, with those after it, when a text would touch the text
# before it in a row; a line holds at most W + 10 characters; trailing blanks are dropped.

RULE = "rule"


class Table:
    def __init__(self, widths, title=None):
        self.widths = widths
        self.title = title
        self.rows = []

    def add(self, cells=None):
        self.rows.append(dict(cells or {}))

    def rule(self):
        self.rows.append(RULE)

    @staticmethod
    def place(text, just, column_chars):
        # (offset of the first shown character from the column's start, shown characters).
        length = len(text)
        pad = 0
        if length < column_chars:
            pad = {"L": 0, "C": (column_chars - length) // 2, "R": column_chars - length}[just]
        shown = text.rstrip(" ")
        leading = len(shown) - len(shown.lstrip(" "))
        return pad + leading, shown.lstrip(" ")

    def lines(self):
        width = sum(self.widths)
        positions = [0] * (len(self.widths) + 1)
        ends = [-1] * len(self.rows)
        widened = 0
        for col, chars in enumerate(self.widths):
            shift = 0
            extents = [None] * len(self.rows)
            for k, row in enumerate(self.rows):
                if row == RULE or col not in row:
                    continue
                start, shown = self.place(row[col][0], row[col][1], chars)
                if not shown:
                    continue
                extents[k] = (start, len(shown))
                if ends[k] >= 0:
                    shift = max(shift, ends[k] + 1 - (positions[col] + start))
            positions[col] += shift
            widened += shift
            for k, extent in enumerate(extents):
                if extent:
                    ends[k] = max(ends[k], positions[col] + extent[0] + extent[1])
            positions[col + 1] = positions[col] + chars
        width += widened
        rule = "=" * width
        out = []
        if self.title:
            out.append(" " * max(0, (width - len(self.title)) // 2) + self.title)
        out.append(rule)
        last_rule = rule
        for row in self.rows:
            if row == RULE:
                line = rule
            else:
                chars = [" "] * (width + 10)
                end = -1
                for col in sorted(row):
                    start, shown = self.place(row[col][0], row[col][1], self.widths[col])
                    if not shown:
                        continue
                    start = positions[col] + start
                    if end >= 0:
                        start = max(start, end + 1)
                    for i, c in enumerate(shown):
                        if start + i < len(chars):
                            chars[start + i] = c
                    end = start + len(shown)
                line = "".join(chars).rstrip(" ")
            all_rule = line != "" and set(line) == {"="}
            if all_rule and line == last_rule:
                continue
            last_rule = line if all_rule else None
            out.append(line)
        if not out[-1].startswith("=" * 10):
            out.append(rule)
        return out


def left(text):
    return (text, "L")


def centred(text):
    return (text, "C")


def standard_header(table, included):
    table.add({0: left("Date: DATE   Time: TIME")})
    table.add({0: left("Sample: " + SAMPLE)})
    table.add({0: left("Included observations: %d" % included)})
    table.rule()


# --- LAGLEN: the lag order selection criteria ---

def laglen_table():
    table = Table([8] + [12] * 6)
    table.add({0: left("VAR Lag Order Selection Criteria")})
    table.add({0: left("Endogenous variables: " + " ".join(NAMES))})
    table.add({0: left("Exogenous variables: C")})
    standard_header(table, TC)
    heads = [" Lag", "LogL", "LR", "FPE", "AIC", "SC", "HQ"]
    table.add({c: centred(h) for c, h in enumerate(heads)})
    table.rule()
    for p in range(PMAX + 1):
        cells = {0: centred(str(p)), 1: centred(best_fit(fig("laglen", p, 0)))}
        for col in range(1, 6):
            chosen = int(fig("laglen", PMAX + 1, col)) == p
            if col == 1 and p == 0:
                entry = "NA*" if chosen else "NA "
            else:
                entry = best_fit(fig("laglen", p, col))
                if chosen:
                    entry = " " + entry + "*"
            cells[col + 1] = centred(entry)
        table.add(cells)
    table.rule()
    for note in (" * indicates lag order selected by the criterion",
                 " LR: sequential modified LR test statistic (each test at 5% level)",
                 " FPE: Final prediction error", " AIC: Akaike information criterion",
                 " SC: Schwarz information criterion", " HQ: Hannan-Quinn information criterion"):
        table.add({0: left(note)})
    table.add()
    return table.lines()


def choices_vector(name):
    # The printed vector of the choices: labels R1.. in a column of 8, the values in 12.
    table = Table([8, 12], title=name)
    table.add({1: centred("C1")})
    for j in range(5):
        table.add({0: centred("R%d" % (j + 1)), 1: centred(best_fit(fig("laglen", PMAX + 1, j + 1)))})
    return table.lines()


# --- ARROOTS ---

def roots_table():
    table = Table([25, 18], title="VAR Stability Condition Check")
    table.add({0: left("Roots of Characteristic Polynomial")})
    table.add({0: left("Endogenous variables: " + " ".join(NAMES))})
    table.add({0: left("Exogenous variables: C")})
    table.add({0: left("Lag specification: " + " ".join(map(str, LAGS)))})
    table.add({0: left("Date: DATE   Time: TIME")})
    table.rule()
    table.add({0: left("     Root"), 1: centred("Modulus")})
    table.rule()
    n = K * max(LAGS)
    roots = [(fig("roots", i, 0), fig("roots", i, 1), fig("roots", i, 2)) for i in range(n)]
    # Decreasing modulus; of a conjugate pair the one with the positive imaginary part first.
    roots.sort(key=lambda r: (-round(r[2], 12), -r[1]))
    largest = 0.0
    for re, im, modulus in roots:
        entry = best_fit(re)
        if im != 0.0:
            entry += " " + ("+" if im > 0 else "-") + best_fit(abs(im)) + "i"
        largest = max(largest, modulus)
        table.add({0: left(entry), 1: centred(best_fit(modulus))})
    table.rule()
    if largest > 1.0:
        table.add({0: left(" Warning: At least one root outside the unit circle.")})
        table.add({0: left(" VAR does not satisfy the stability condition.")})
    else:
        table.add({0: left(" No root lies outside the unit circle.")})
        table.add({0: left(" VAR satisfies the stability condition.")})
    return table.lines()


# --- TESTEXOG ---

def granger_table():
    table = Table([12] * 4)
    table.add({0: left("VAR Pairwise Granger Causality/Block Exogeneity Wald Tests")})
    standard_header(table, T_VAR)
    lags = len(LAGS)

    def test_row(label, statistic, df):
        table.add({0: centred(label), 1: centred(best_fit(statistic)), 2: centred(str(df)),
                   3: centred(fixed(chi2_prob(statistic, df), 4))})

    for e in range(K):
        table.add({0: left("Dependent variable: " + NAMES[e])})
        table.rule()
        table.add({c: centred(h) for c, h in enumerate(["Exclude", "Chi-sq", "df", "Prob."])})
        table.rule()
        for j in range(K):
            if j != e:
                test_row(NAMES[j], fig("exog", j, e), lags)
        table.rule()
        test_row("All", fig("exog", K, e), (K - 1) * lags)
        table.rule()
        table.add()
    return table.lines()


# --- TESTLAGS ---

def lag_exclusion_table():
    table = Table([12] * (K + 2))
    table.add({0: left("VAR Lag Exclusion Wald Tests")})
    standard_header(table, T_VAR)
    table.add({0: left("Chi-squared test statistics for lag exclusion:")})
    table.add({0: left("Numbers in [ ] are p-values")})
    table.rule()
    heads = {j + 1: centred(NAMES[j]) for j in range(K)}
    heads[K + 1] = centred("Joint")
    table.add(heads)
    table.rule()
    for l, lag in enumerate(LAGS):
        if l > 0:
            table.add()
        cells = {0: centred("Lag %d" % lag)}
        probs = {}
        for j in range(K + 1):
            statistic = fig("lags", l, j)
            cells[j + 1] = centred(best_fit(statistic))
            df = K if j < K else K * K
            probs[j + 1] = centred("[" + best_fit(chi2_prob(statistic, df)) + "]")
        table.add(cells)
        table.add(probs)
    table.rule()
    df_row = {0: centred("df")}
    for j in range(K):
        df_row[j + 1] = centred(str(K))
    df_row[K + 1] = centred(str(K * K))
    table.add(df_row)
    table.rule()
    return table.lines()


def main():
    out = [HEADER, " Range:  1960:1 1982:4", " Sample: 1960:1 1982:4"]
    out += laglen_table()
    out += choices_vector("LS")
    out += roots_table()
    out += granger_table()
    out += lag_exclusion_table()
    # LAGLEN(40) stops the program with error 29 (on standard error): nothing more here.
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
