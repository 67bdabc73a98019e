#!/usr/bin/env python3
"""output_table_reference.py: the numbers of the estimation output tables of Y C X1 X2.

Reads least_squares_reference.txt (the exact estimates of least_squares_reference.py), adds two
estimations over the Longley data of Longley.dat by the same exact computation (LS of Y on C and
X1 .. X6; TSLS of Y on C and X1 with the instruments X2, X3 and the constant), and writes
output_table_reference.txt: for each case the t-statistics b / se and their two-sided
probabilities on n - k degrees of freedom, I(df / (df + t^2); df / 2, 1 / 2) with mpmath at 50
digits, then every number of the table as the output shows it, formatted here from the rules of
the number fields (not by the program):
  - best fit in 9 characters (coefficients, standard errors, t, most statistics): m = integer
    digits + 1 (int(log10|x| + 2)); m < -1 or m > 9: exponent form with 2 decimals; m < 3:
    6 decimals; else 9 - m - 1 decimals (the point kept at 0); one leading blank dropped;
  - 9.6 (R-squared, adjusted R-squared, Prob(F)) and 6.4 (probabilities): that many decimals.
The golden tables in this folder (output_*.txt) were laid out by hand from these texts.

Not run by the build: run it by hand (python3 output_table_reference.py) after changing it.
"""
import math
import os
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from least_squares_reference import estimate  # noqa: E402

mpmath.mp.dps = 50

CASES = {'ls': 20, 'ls_white': 20, 'ls_neweywest': 20, 'ls_noc': 20, 'wls': 20, 'tsls': 20,
         'longley_ls': 16, 'longley_tsls': 16}


def read_reference():
    values = {}
    with open(__file__.replace('output_table_reference.py', 'least_squares_reference.txt')) as f:
        for line in f:
            if line.startswith('#'):
                continue
            key, *numbers = line.split()
            if not key.startswith('data_'):
                values[key] = [mpmath.mpf(v) for v in numbers]
    return values


def longley_cases(values):
    """The Longley estimations, keyed as least_squares_reference.txt keys its cases."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, '..', '..', 'numeric', 'testdata', 'nist', 'linear', 'Longley.dat')) as f:
        rows = [[float(v) for v in line.split()] for line in f.readlines()[60:76]]
    y = [r[0] for r in rows]
    xs = [[r[j] for r in rows] for j in range(1, 7)]
    c = [1.0] * len(rows)
    for case, result in (('longley_ls', estimate(y, [c] + xs)),
                         ('longley_tsls', estimate(y, [c, xs[0]], instruments=[xs[1], xs[2]]))):
        values[case + '.coefficients'] = [to_mp(v) for v in result['coefficients']]
        values[case + '.se'] = result['se']
        for key, value in result['stats'].items():
            values['%s.stats.%s' % (case, key)] = [to_mp(value) if hasattr(value, 'numerator')
                                                   else value]


def to_mp(x):
    return mpmath.mpf(x.numerator) / x.denominator


def t_probability(t, df):
    return mpmath.betainc(mpmath.mpf(df) / 2, mpmath.mpf(1) / 2, 0, df / (df + t * t),
                          regularized=True)


def fixed(x, decimals):
    return '%.*f' % (decimals, x)


def best_fit_nine(x):
    x = float(x)
    m = 1 if x == 0 else int(math.log10(abs(x)) + 2.000000025)
    if m < -1 or m > 9:
        text = '%.2E' % x
    elif m < 3:
        text = fixed(x, 6)
    elif 9 - m - 1 >= 0:
        text = '%#.*f' % (9 - m - 1, x)
    else:
        text = '%.0f' % x
    return text


def main():
    ref = read_reference()
    longley_cases(ref)
    lines = ['# output_table_reference.txt: written by output_table_reference.py; do not edit.']
    for case, n in CASES.items():
        b = ref[case + '.coefficients']
        se = ref[case + '.se']
        df = n - len(b)
        t = [bi / si for bi, si in zip(b, se)]
        p = [t_probability(ti, df) for ti in t]
        lines.append('%s.t %s' % (case, ' '.join(mpmath.nstr(v, 25) for v in t)))
        lines.append('%s.p %s' % (case, ' '.join(mpmath.nstr(v, 25) for v in p)))
        for row in zip(b, se, t, p):
            lines.append('%s.row %s %s %s %s' % (case, best_fit_nine(row[0]), best_fit_nine(row[1]),
                                                  best_fit_nine(row[2]), fixed(row[3], 4)))
        for part in ('stats', 'unweighted'):
            for key in ('r2', 'mean', 'adjusted_r2', 'sd', 'se_regression', 'aic', 'ssr', 'sc',
                        'logl', 'f', 'dw', 'f_probability'):
                full = '%s.%s.%s' % (case, part, key)
                if full not in ref:
                    continue
                value = ref[full][0]
                shown = fixed(value, 6) if key in ('r2', 'adjusted_r2', 'f_probability') \
                    else best_fit_nine(value)
                lines.append('%s.shown %s' % (full, shown))
    with open(__file__.replace('.py', '.txt'), 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
