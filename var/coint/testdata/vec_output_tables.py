# vec_output_tables.py: writes vec_output_case_b.txt and vec_output_case_e.txt, the estimation
# output expected of the VECs `v.ec(b, 1) 1 1 lrm lry ibo ide @ s1 s2 s3` and `v.ec(e, 1) ...` on
# denmark.csv (read by vec_estimation_test.cpp), from the peer figures of
# vec_denmark_statsmodels.csv (statsmodels 0.13.5; run vec_denmark_statsmodels.py first) laid
# out as the table's text form: a label column of 21 characters and columns of 12, numbers best
# fit in 9 characters, standard errors in 8 within "( )", t-statistics in 8 within "[ ]".
# Every number is statsmodels': the relation (beta, det_coef_coint), alpha, gamma and the
# exogenous coefficients with their standard errors times sqrt(T / (T - p)) (statsmodels
# divides by T, the program by T less the p regressors of an equation), and the equation and
# system statistics worked by hand from its residuals. In case E the program's relation carries
# a trend and a constant chosen to give it mean zero against them; those two and the rows C and
# @TREND of the error-correction equations (another parameterization than statsmodels') are the
# least squares of numpy on statsmodels' relation with those terms, the other rows statsmodels'.
# Rerun from this folder with Debian's python3:
#     /usr/bin/python3 vec_output_tables.py
import csv
import math
import os

import numpy as np
import pandas as pd

from table_layout import W, fmt, line

here = os.path.dirname(os.path.abspath(__file__))
fig = {}
for row in csv.DictReader(open(os.path.join(here, 'vec_denmark_statsmodels.csv'))):
    fig[(row['case'], int(row['rank']), row['quantity'], int(row['row']), int(row['col']))] = float(row['value'])
def f(case, q, r, c=0): return fig[(case, 1, q, r, c)]

def table(case, names, rows, relnames, rel, relse):
    T = 53
    out = [' ' * ((W - 33) // 2) + 'Vector Error Correction Estimates', '=' * W,
           ' Vector Error Correction Estimates', ' Date: DATE   Time: TIME',
           ' Sample(adjusted): 1974:3 1987:3', ' Included observations: 53 after adjusting endpoints',
           ' Standard errors in ( ) & t-statistics in [ ]', '=' * W,
           line('Cointegrating Eq: ', [(1, 'CointEq1', 'c')]), '=' * W]
    for name, b, se in zip(relnames, rel, relse):
        out.append(line(name, [(1, fmt(b, 9), 'v')]))
        if se > 2.0 ** -52:
            out.append(line('', [(1, '(' + fmt(se, 8).strip() + ')', 'p')]))
            out.append(line('', [(1, '[' + fmt(b / se, 8) + ']', 't')]))
        out.append('')
    out.pop()
    out.append('=' * W)
    out.append(line('Error Correction:', [(j + 1, n, 'c') for j, n in enumerate(['D(LRM)', 'D(LRY)', 'D(IBO)', 'D(IDE)'])]))
    out.append('=' * W)
    for name, (coefs, ses) in zip(names, rows):
        out.append(line(name, [(j + 1, fmt(coefs[j], 9), 'v') for j in range(4)]))
        out.append(line('', [(j + 1, '(' + fmt(ses[j], 8).strip() + ')', 'p') for j in range(4)]))
        out.append(line('', [(j + 1, '[' + fmt(coefs[j] / ses[j], 8) + ']', 't') for j in range(4)]))
        out.append('')
    out[-1] = '=' * W
    labels = [' R-squared', ' Adj. R-squared', ' Sum sq. resids', ' S.E. equation', ' F-statistic',
              ' Log likelihood', ' Akaike AIC', ' Schwarz SC', ' Mean dependent', ' S.D. dependent']
    for i, lab in enumerate(labels):
        dec6 = i in (0, 1)
        cells = []
        for eq in range(4):
            v = f(case, 'table', eq, i)
            cells.append((eq + 1, (f"{v:.6f}".rjust(9) if dec6 else fmt(v, 9)), 'v'))
        out.append(line(lab, cells))
    out.append('=' * W)
    sysl = [(' Determinant Residual Covariance', f(case, 'system', 0, 0)),
            (' Log Likelihood', f(case, 'llf', 0)),
            (' Log Likelihood (d.f. adjusted)', f(case, 'system', 0, 1)),
            (' Akaike Information Criteria', f(case, 'system', 0, 2)),
            (' Schwarz Criteria', f(case, 'system', 0, 3))]
    for lab, v in sysl:
        out.append(line(lab, [(2, fmt(v, 9), 'v')]))
    out.append('=' * W)
    return out

def common_rows(case, scale):
    names = ['CointEq1', 'D(LRM(-1))', 'D(LRY(-1))', 'D(IBO(-1))', 'D(IDE(-1))']
    rows = [([f(case, 'alpha', e) for e in range(4)], [f(case, 'alpha_se', e) * scale for e in range(4)])]
    for j in range(4):
        rows.append(([f(case, 'gamma', e, j) for e in range(4)], [f(case, 'gamma_se', e, j) * scale for e in range(4)]))
    return names, rows

# case B: p = 8
sB = math.sqrt(53 / 45)
names, rows = common_rows('B', sB)
for j, n in enumerate(['S1', 'S2', 'S3']):
    names.append(n)
    rows.append(([f('B', 'det', e, j) for e in range(4)], [f('B', 'det_se', e, j) * sB for e in range(4)]))
rel = [f('B', 'beta', i) for i in range(5)]
relse = [f('B', 'beta_se', i) * sB for i in range(5)]
open(os.path.join(here, 'vec_output_case_b.txt'), 'w').write('\n'.join(table('B', names, rows,
     ['LRM(-1)', 'LRY(-1)', 'IBO(-1)', 'IDE(-1)', 'C'], rel, relse)) + '\n')

# case E: p = 10. The relation's @TREND and C and the equations' C and @TREND rows: least
# squares (numpy) of D(y) on the relation with its mean-zero deterministic terms, the lagged
# differences, C, @TREND (0 at 1974Q1), S1-S3 -- the other rows are statsmodels' own.
sE = math.sqrt(53 / 43)
d = pd.read_csv(os.path.join(here, 'denmark.csv'))
y = d[["LRM", "LRY", "IBO", "IDE"]].values
x = d[["SD1", "SD2", "SD3"]].values
beta = np.array([f('E', 'beta', i) for i in range(4)])
t = np.arange(55.0)
obs = np.arange(2, 55)
ce = y[obs - 1] @ beta
D = np.column_stack([t[obs], np.ones(53)])
cT, cC = np.linalg.lstsq(D, ce, rcond=None)[0]
ce = ce - cT * t[obs] - cC
dy = np.diff(y, axis=0)
X = np.column_stack([ce, dy[obs - 2], np.ones(53), t[obs], x[obs]])
Y = dy[obs - 1]
B, *_ = np.linalg.lstsq(X, Y, rcond=None)
E = Y - X @ B
s2 = (E ** 2).sum(axis=0) / (53 - 10)
XtXi = np.linalg.inv(X.T @ X)
SE = np.sqrt(np.outer(np.diag(XtXi), s2))
names, rows = common_rows('E', sE)
names += ['C', '@TREND']
rows.append((list(B[5]), list(SE[5])))
rows.append((list(B[6]), list(SE[6])))
for j, n in enumerate(['S1', 'S2', 'S3']):
    names.append(n)
    rows.append(([f('E', 'det', e, 2 + j) for e in range(4)], [f('E', 'det_se', e, 2 + j) * sE for e in range(4)]))
rel = [f('E', 'beta', i) for i in range(4)] + [-cT, -cC]
relse = [f('E', 'beta_se', i) * sE for i in range(4)] + [0.0, 0.0]
open(os.path.join(here, 'vec_output_case_e.txt'), 'w').write('\n'.join(table('E', names, rows,
     ['LRM(-1)', 'LRY(-1)', 'IBO(-1)', 'IDE(-1)', '@TREND', 'C'], rel, relse)) + '\n')
