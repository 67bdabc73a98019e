# coint_restricted_expected.py: writes tests/var/coint_restricted_first.out and _second.out, the
# output expected of tests/var/coint_restricted.prg, from the peer figures of denmark_vec_lm.csv
# (R's lm and urca; run denmark_vec_lm.R first) and denmark_restricted.csv (denmark_restricted.R:
# the relation series of urca's restricted relation). The layout is the tables' text form: the
# VEC's label column of 21 characters and columns of 12, numbers best fit in 9 characters,
# standard errors in 8 within "( )", t-statistics in 8 within "[ ]"; the Johansen test's columns
# as its own output lays them out. Words are the program's captions, typed. What no peer pins is
# written as the program's masks leave it: the iteration count of the restricted estimations
# (N) and the coefficients of the relations of ranks 2 and 3, which are not identified (#:
# their scale is the switching's own path).
# Rerun from this folder with Debian's python3 (no module beyond the standard library and
# table_layout.py beside it):
#     python3 coint_restricted_expected.py
import csv
import os

from table_layout import W, fmt, line

here = os.path.dirname(os.path.abspath(__file__))
fig = {}
for row in csv.DictReader(open(os.path.join(here, 'denmark_vec_lm.csv'))):
    fig[(row['model'], row['quantity'], int(row['row']), int(row['col']))] = float(row['value'])


def f(model, quantity, r=0, c=0):
    return fig[(model, quantity, r, c)]


EQUATIONS = ['D(LRM)', 'D(LRY)', 'D(IBO)', 'D(IDE)']
REGRESSORS = ['CointEq1', 'D(LRM(-1))', 'D(LRY(-1))', 'D(IBO(-1))', 'D(IDE(-1))', 'S1', 'S2', 'S3']


def vec_table(model):
    out = [' ' * ((W - 33) // 2) + 'Vector Error Correction Estimates', '=' * W,
           ' Vector Error Correction Estimates', ' Date: DATE   Time: TIME',
           ' Sample(adjusted): 1974:3 1987:3',
           ' Included observations: 53 after adjusting endpoints',
           ' Standard errors in ( ) & t-statistics in [ ]', '=' * W]
    if model == 'restricted':
        lr = f('test', 'lr')
        out += ['Cointegration Restrictions:', '      B(1,1)=1, B(1,2)=-1',
                'Convergence achieved after N iterations.',
                'Restrictions identify all cointegrating vectors',
                'LR test for binding restrictions (rank = 1):',
                line('Chi-square(1)', [(1, fmt(lr, 9), 'v')]),
                line('Probability', [(1, f"{f('test', 'p'):9.6f}", 'v')]), '=' * W]
    out += [line('Cointegrating Eq: ', [(1, 'CointEq1', 'c')]), '=' * W]
    for i, name in enumerate(['LRM(-1)', 'LRY(-1)', 'IBO(-1)', 'IDE(-1)', 'C']):
        b, se = f(model, 'beta', i), f(model, 'beta_se', i)
        out.append(line(name, [(1, fmt(b, 9), 'v')]))
        if se > 2.0 ** -52:
            out.append(line('', [(1, '(' + fmt(se, 8).strip() + ')', 'p')]))
            out.append(line('', [(1, '[' + fmt(b / se, 8) + ']', 't')]))
        out.append('')
    out[-1] = '=' * W
    out.append(line('Error Correction:', [(j + 1, n, 'c') for j, n in enumerate(EQUATIONS)]))
    out.append('=' * W)
    for i, name in enumerate(REGRESSORS):
        coefs = [f(model, 'coef', i, j) for j in range(4)]
        ses = [f(model, 'se', i, j) for j in range(4)]
        out.append(line(name, [(j + 1, fmt(coefs[j], 9), 'v') for j in range(4)]))
        out.append(line('', [(j + 1, '(' + fmt(ses[j], 8).strip() + ')', 'p') for j in range(4)]))
        out.append(line('', [(j + 1, '[' + fmt(coefs[j] / ses[j], 8) + ']', 't')
                             for j in range(4)]))
        out.append('')
    out[-1] = '=' * W
    labels = [' R-squared', ' Adj. R-squared', ' Sum sq. resids', ' S.E. equation',
              ' F-statistic', ' Log likelihood', ' Akaike AIC', ' Schwarz SC',
              ' Mean dependent', ' S.D. dependent']
    for i, label in enumerate(labels):
        cells = []
        for j in range(4):
            v = f(model, 'table', j, i)
            cells.append((j + 1, f"{v:.6f}".rjust(9) if i < 2 else fmt(v, 9), 'v'))
        out.append(line(label, cells))
    out.append('=' * W)
    for i, label in enumerate([' Determinant Residual Covariance', ' Log Likelihood',
                               ' Log Likelihood (d.f. adjusted)', ' Akaike Information Criteria',
                               ' Schwarz Criteria']):
        v = f(model, 'system', 0, i)
        out.append(line(label, [(2, f"{v:.2E}" if i == 0 else fmt(v, 9), 'v')]))
    out.append('=' * W)
    return out


def test_table():
    T = 83  # the test's rule
    R = '=' * 70
    out = [' ' * 28 + 'Johansen Cointegration Test', '=' * T, 'Date: DATE   Time: TIME',
           'Sample(adjusted): 1974:3 1987:3', 'Included observations: 53 after adjusting endpoints',
           'Trend assumption: No deterministic trend (restricted constant)',
           'Series: LRM LRY IBO IDE', 'Exogenous series: S1 S2 S3',
           'Warning: Critical values assume no exogenous series',
           'Lags interval (in first differences): 1 to 1', '', 'Unrestricted Cointegration Rank Test']
    hyp = ['None', 'At most 1', 'At most 2', 'At most 3']
    for kind, title in (('trace', 'Trace'), ('eigen', 'Max-Eigen')):
        out += [R, 'Hypothesized' + title.rjust(26) + '      5 Percent      1 Percent'
                if kind == 'trace' else 'Hypothesized' + title.rjust(28) + '    5 Percent      1 Percent',
                'No. of CE(s)  Eigenvalue       Statistic  Critical Value Critical Value', R]
        found5 = found1 = None
        for r in range(4):
            stat = f('test', kind, r)
            c5, c1 = f('test', 'cval_' + kind, r, 0), f('test', 'cval_' + kind, r, 1)
            mark = '**' if stat > c1 else '*' if stat > c5 else ''
            if found5 is None and stat <= c5:
                found5 = r
            if found1 is None and stat <= c1:
                found1 = r
            label = (hyp[r] + ' ' + mark) if mark else hyp[r]
            label = (' ' * ((13 - len(label)) // 2) + label).ljust(13)
            out.append(label + fmt(f('test', 'lambda', r), 9).rjust(11)
                       + fmt(stat, 9).rjust(16) + ' ' * 6 + f"{c5:.2f}".ljust(15) + f"{c1:.2f}")
        out += [R, ' *(**) denotes rejection of the hypothesis at the 5%(1%) level']
        name = ' Trace test' if kind == 'trace' else ' Max-eigenvalue test'

        def says(n):
            return 'no cointegration' if n == 0 else f'{n} cointegrating equation(s)'
        if found5 == found1:
            out.append(f'{name} indicates {says(found5)} at both 5% and 1% levels')
        else:
            out.append(f'{name} indicates {says(found5)} at the 5% level')
            out.append(f'{name} indicates {says(found1)} at the 1% level')
        out.append('')
    out += ['', 'Restrictions:', R, 'b(1,1)=1, b(1,2)=-1', R, '',
            'Tests of cointegration restrictions:', R,
            'Hypothesized  Restricted          LR       Degrees of',
            'No. of CE(s) Log-likehood      Statistic     Freedom      Probability', R]
    for r in range(3):
        ll = fmt(f('test', 'loglik', r), 9)
        if r == 0:
            rest = (fmt(f('test', 'lr'), 9).rjust(16) + str(int(f('test', 'df'))).rjust(9)
                    + f"{f('test', 'p'):.6f}".rjust(19))
        else:
            rest = 'NA'.rjust(13) + 'NA'.rjust(13) + 'NA'.rjust(15)
        out.append(str(r + 1).rjust(7) + ll.rjust(17) + rest)
    out += [R, 'NA indicates restriction not binding.', '',
            '1 Cointegrating Equation(s): Convergence achieved after N iterations.', R,
            'Restricted cointegrating coefficients (std.err. in parentheses)',
            '     LRM          LRY             IBO          IDE             C']
    widths = [11, 13, 16, 13, 15]
    out.append(''.join(fmt(f('restricted', 'beta', i), 9).rjust(w) for i, w in enumerate(widths)))
    out.append(''.join(('(' + fmt(f('restricted', 'beta_se', i), 8).strip() + ')').rjust(w)
                       for i, w in enumerate(widths)))
    out += ['', 'Adjustment coefficients (std.err. in parentheses)']
    for j, name in enumerate(EQUATIONS):
        out.append('   ' + name + fmt(f('restricted', 'coef', 0, j), 9).rjust(15))
        out.append(('(' + fmt(f('restricted', 'se', 0, j), 8).strip() + ')').rjust(24))
    out.append(R)
    for r in (2, 3):
        out += ['', f'{r} Cointegrating Equation(s): Convergence achieved after N iterations.', R,
                'Restricted cointegrating coefficients (not all coefficients are identified)',
                ' LRM LRY IBO IDE C']
        for _ in range(r):
            out.append(' #' * 5)
        out += ['', 'Adjustment coefficients (std.err. in parentheses)']
        for name in EQUATIONS:
            out.append(' ' + name + ' #' * r)
            out.append(' (#)' * r)
        out.append(R)
    out += ['', '=' * T]
    return out


def group_lines(name):
    relation = {}
    for row in csv.DictReader(open(os.path.join(here, 'denmark_restricted.csv'))):
        if (row['case'], row['rank'], row['source'], row['quantity']) == ('1', '1', 'switching', 'relation'):
            relation[int(row['index'])] = float(row['value'])
    rule = '=' * 26
    rows = [rule, '     obs       ' + name, rule, '   1974:1         NA', '   1974:2         NA']
    for obs in range(2, 55):
        date = f"{1974 + obs // 4}:{obs % 4 + 1}"
        rows.append(date.rjust(9) + f"{relation[obs - 2]:.9f}".rjust(16)[:-1])
    rows.append(rule)
    return rows


header = [' Range:  1974:1 1987:3', ' Sample: 1974:1 1987:3']
source = ("'! source: from R's output (lm and urca on the Danish data, "
          "var/coint/testdata/denmark_vec_lm.R and denmark_restricted.R), laid out by "
          "var/coint/testdata/coint_restricted_expected.py")
tests = os.path.join(here, '..', '..', '..', 'tests', 'var')
first = header + vec_table('free') + test_table() + vec_table('restricted') + group_lines('COINTEQ01')
second = header + vec_table('restricted') + group_lines('COINTEQ02')
for part, lines in (('first', first), ('second', second)):
    open(os.path.join(tests, f'coint_restricted_{part}.out'), 'w').write(
        '\n'.join([source] + lines) + '\n')
