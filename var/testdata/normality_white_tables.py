#!/usr/bin/python3
# normality_white_tables.py: lays out by hand, from the reference figures of
# lutkepohl_e1_normality.csv (lutkepohl_e1_normality.py: numpy and statsmodels 0.13.5), the
# expected text of the VAR's v.jbera(factor=cov) and v.white tables on Lutkepohl's West German
# data (VAR(2) of DLI, DLY, DLC with a constant, 1960:1 1978:4, T = 73).
#
# Peer of the numbers: scipy 1.10 (Debian python3-scipy) for the chi-square and F probabilities.
# Rerun from the repository root:
#     /usr/bin/python3 var/testdata/normality_white_tables.py
# Writes var/testdata/normality_cov_table.txt and var/testdata/white_table.txt; with
# PRINT_PROGRAM_TABLES=1 it also prints the factor=cor and cross-term tables of
# tests/var/resid_normality.prg.
#
# Layout: columns 12 characters wide; text centred, (12 - length) // 2 blanks before it;
# numbers right-aligned in a field of their format's width (9 for the best fit in 9
# characters: 7 significant digits, 6 decimals below 1; 6 for the probabilities with 4
# decimals), the field centred in the column; a rule row is '=' across the columns it spans.
import csv
import os

import scipy.stats

here = os.path.dirname(os.path.abspath(__file__))
figures = {}
with open(os.path.join(here, 'lutkepohl_e1_normality.csv')) as f:
    for row in csv.DictReader(f):
        figures[(row['statistic'], int(row['row']), int(row['col']))] = float(row['value'])
WIDTH = 12


def best_fit(x):
    digits = len(str(int(abs(x))))
    return '%.*f' % (8 - 1 - digits, x) if digits < 8 else '%.0f' % x


def number(x, field):
    text = best_fit(x) if field == 9 else '%.4f' % x
    left = (WIDTH - field) // 2
    return ' ' * left + text.rjust(field) + ' ' * (WIDTH - left - field)


def centred(text):
    left = (WIDTH - len(text)) // 2
    return ' ' * left + text + ' ' * (WIDTH - left - len(text))


def line(*cells):
    return ''.join(cells).rstrip()


def header(title_lines, columns):
    rule = '=' * (WIDTH * columns)
    return [rule] + title_lines + ['Date: DATE   Time: TIME', 'Sample: 1960:1 1978:4',
                                   'Included observations: 73', rule, '']


def normality_table(statistic, orthogonalization):
    k = 3
    out = header(['VAR Residual Normality Tests', 'Orthogonalization: ' + orthogonalization,
                  'H0: residuals are multivariate normal'], 5)
    rule5 = '=' * (WIDTH * 5)
    for heading, value, stat in (('Skewness', 0, 1), ('Kurtosis', 2, 3)):
        out.append(line(*map(centred, ['Component', heading, 'Chi-sq', 'df', 'Prob.'])))
        out.append(rule5)
        for i in range(k):
            s = figures[(statistic, i, stat)]
            out.append(line(centred(str(i + 1)), number(figures[(statistic, i, value)], 9),
                            number(s, 9), centred('1'), number(scipy.stats.chi2.sf(s, 1), 6)))
        out.append(rule5)
        joint = figures[(statistic, k, stat)]
        out.append(line(centred('Joint'), ' ' * WIDTH, number(joint, 9), centred(str(k)),
                        number(scipy.stats.chi2.sf(joint, k), 6)))
        out += [rule5, '']
    rule4 = '=' * (WIDTH * 4)
    out.append(line(*map(centred, ['Component', 'Jarque-Bera', 'df', 'Prob.'])))
    out.append(rule4)
    for i in range(k):
        jb = figures[(statistic, i, 1)] + figures[(statistic, i, 3)]
        out.append(line(centred(str(i + 1)), number(jb, 9), centred('2'),
                        number(scipy.stats.chi2.sf(jb, 2), 6)))
    out.append(rule4)
    if statistic == 'cov':
        joint = figures[(statistic, k, 0)]
        df = k * (k + 1) * (k + 2) * (k + 7) // 24
    else:
        joint = figures[(statistic, k, 1)] + figures[(statistic, k, 3)]
        df = 2 * k
    out.append(line(centred('Joint'), number(joint, 9), centred(str(df)),
                    number(scipy.stats.chi2.sf(joint, df), 6)))
    out += [rule4, '', rule5]
    return out


def white_table(statistic):
    g = 6
    names = ['res1*res1', 'res2*res2', 'res3*res3', 'res2*res1', 'res3*res1', 'res3*res2']
    terms = 'Includes Cross Terms' if statistic == 'whitec' else \
        'No Cross Terms (only levels and squares)'
    out = header(['VAR Residual Heteroskedasticity Tests: ' + terms], 6)
    rule3 = '=' * (WIDTH * 3)
    rule6 = '=' * (WIDTH * 6)
    d = int(figures[(statistic, g, 2)])
    out += ['   Joint test:', rule3, line(*map(centred, ['Chi-sq', 'df', 'Prob.'])), rule3]
    out.append(line(number(figures[(statistic, g, 0)], 9), centred(str(d * g)),
                    number(figures[(statistic + '_jointprob', 0, 0)], 6)))
    out += [rule3, '', '   Individual components:', rule6]
    out.append(line(*map(centred, ['Dependent', 'R-squared', 'F(%d,%d)' % (d, 73 - d - 1),
                                   'Prob.', 'Chi-sq(%d)' % d, 'Prob.'])))
    out.append(rule6)
    for q in range(g):
        out.append(line(centred(names[q]), number(figures[(statistic, q, 0)], 9),
                        number(figures[(statistic, q, 1)], 9),
                        number(figures[(statistic, q, 2)], 6),
                        number(figures[(statistic, q, 3)], 9),
                        number(figures[(statistic, q, 4)], 6)))
    out += [rule6, '', rule6]
    return out


def write(name, lines, source):
    with open(os.path.join(here, name), 'w') as f:
        f.write("'! source: laid out by normality_white_tables.py from " + source + "\n")
        f.write('\n'.join(lines) + '\n')


write('normality_cov_table.txt', normality_table('cov', 'Residual Covariance (Urzua)'),
      'lutkepohl_e1_normality.csv')
write('white_table.txt', white_table('white'), 'lutkepohl_e1_normality.csv')

# The tables of the program tests/var/resid_normality.prg (printed, not written: its expected
# output is put together from them and the hand-written lines around them).
if __name__ == '__main__' and os.environ.get('PRINT_PROGRAM_TABLES'):
    print('\n'.join(normality_table('cor', 'Residual Correlation (Doornik-Hansen)')))
    print('\n'.join(white_table('whitec')))
