# vec_restricted_block.py: writes vec_restricted_case1.txt, the restricted part of the
# estimation output expected of the VEC `v.ec(b, 1, restrict) 1 1 lrm lry ibo ide @ s1 s2 s3`
# under the restriction text "b(1,1)=1, b(1,2)=-1" on denmark.csv (read by
# vec_estimation_test.cpp): the restrictions block, the cointegrating equation and the CointEq1
# row of the error-correction block, laid out as the
# table's text form (a label column of 21 characters and columns of 12, numbers best fit in 9
# characters, standard errors in 8 within "( )", t-statistics in 8 within "[ ]"). Every number is
# the peer's of denmark_restricted.csv (run denmark_restricted.R first): the LR statistic and
# its probability and the relation and alpha are urca's blrtest, their standard errors the
# script's. The iteration count is the program's own path and is written N (the reader masks it).
# Rerun from this folder with Debian's python3 (no module beyond the standard library and
# table_layout.py beside it):
#     python3 vec_restricted_block.py
import csv
import math
import os

from table_layout import W, fmt, line

here = os.path.dirname(os.path.abspath(__file__))
fig = {}
for row in csv.DictReader(open(os.path.join(here, 'denmark_restricted.csv'))):
    key = (int(row['case']), int(row['rank']), row['source'], row['quantity'])
    fig.setdefault(key, []).append(float('nan') if row['value'] == 'NA' else float(row['value']))


def upper_tail_chi2_1(x):
    return math.erfc(math.sqrt(x / 2.0))


lr = fig[(1, 1, 'urca', 'lr')][0]
beta = fig[(1, 1, 'urca', 'beta')]
alpha = fig[(1, 1, 'urca', 'alpha')]
beta_se = fig[(1, 1, 'switching', 'beta_se')]
alpha_se = fig[(1, 1, 'switching', 'alpha_se')]
out = ['Cointegration Restrictions:', '      B(1,1)=1, B(1,2)=-1',
       'Convergence achieved after N iterations.',
       'Restrictions identify all cointegrating vectors',
       'LR test for binding restrictions (rank = 1):',
       line('Chi-square(1)', [(1, fmt(lr, 9), 'v')]),
       line('Probability', [(1, f"{upper_tail_chi2_1(lr):9.6f}", 'v')]),
       '=' * W, line('Cointegrating Eq: ', [(1, 'CointEq1', 'c')]), '=' * W]
for name, b, se in zip(['LRM(-1)', 'LRY(-1)', 'IBO(-1)', 'IDE(-1)', 'C'], beta, beta_se):
    out.append(line(name, [(1, fmt(b, 9), 'v')]))
    if se > 2.0 ** -52:
        out.append(line('', [(1, '(' + fmt(se, 8).strip() + ')', 'p')]))
        out.append(line('', [(1, '[' + fmt(b / se, 8) + ']', 't')]))
    out.append('')
out[-1] = '=' * W
out.append(line('Error Correction:',
                [(j + 1, n, 'c') for j, n in enumerate(['D(LRM)', 'D(LRY)', 'D(IBO)', 'D(IDE)'])]))
out.append('=' * W)
out.append(line('CointEq1', [(j + 1, fmt(alpha[j], 9), 'v') for j in range(4)]))
out.append(line('', [(j + 1, '(' + fmt(alpha_se[j], 8).strip() + ')', 'p') for j in range(4)]))
out.append(line('', [(j + 1, '[' + fmt(alpha[j] / alpha_se[j], 8) + ']', 't') for j in range(4)]))
open(os.path.join(here, 'vec_restricted_case1.txt'), 'w').write('\n'.join(out) + '\n')

