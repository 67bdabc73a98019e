#!/usr/bin/env python3
"""Where the equation engine's runs of the NIST StRD nonlinear problems stop, in exact arithmetic.

The rows of nist_nonlinear_engine_floors.txt that the table-driven exp and log (within 0.51 ulp)
brought down are checked here. RUNS holds each run's final estimates, printed to 17 digits by
nonlinear_nist_test.cpp with C=1E-10 and M=5000: "earlier" with the earlier exp and log (within
0.88 ulp), "table" with the table-driven ones. For each the script computes, with the decimal
module at 50 digits:
  excess    how far the final SSR lies above the minimum, relative to it (the minimum found by
            Gauss-Newton steps from the certified values);
  rounding  the relative rounding of the SSR the program computes in double precision: each
            residual off by about 2^-53 |f_i|, so 2 sqrt(sum (r_i 2^-53 f_i)^2) / SSR;
  reached   the digits the final estimates share with the minimiser;
  allowed   the fewest digits the convergence criterion guarantees: a run converges when the
            undamped step equations explain at most max(C^2, 1e-10) = 1e-10 of the SSR, and an
            offset d of the parameters with d'J'Jd <= 1e-10 SSR reaches b_i only to
            sqrt(1e-10 SSR [(J'J)^-1]_ii) = se_i sqrt(1e-10 (n - p));
  resolved  the same with the rounding in place of 1e-10: estimates that reach this many digits
            have an SSR the program cannot tell from the minimum.
Where both runs' excess lies below the rounding, the two end points are equally good minima of
the SSR as computed, and which of them a run stops at is decided by last bits.
Python 3 standard library only: python3 nist_nonlinear_floor_check.py [folder of the .dat files]
(default: the repository's numeric/optim/testdata/nist).
"""
from decimal import Decimal as D, getcontext
import math
import os
import re
import sys

RUNS = '''
earlier Chwirut2 1 0.16657666532988838 0.0051653291280442061 0.012150007097216425
table Chwirut2 1 0.16657666452536593 0.0051653291169020408 0.01215000712646027
earlier Chwirut2 2 0.16657666536793894 0.0051653291285709418 0.012150007095833673
table Chwirut2 2 0.16657666534812848 0.0051653291282968182 0.012150007096553415
earlier Chwirut1 2 0.19027818368354149 0.0061314004475588359 0.010530908399361175
table Chwirut1 2 0.19027818367717472 0.0061314004476112289 0.010530908399398353
earlier Lanczos3 1 0.086816414976765149 0.95498101504339672 0.84400777462406529 2.9515951831870662 1.582568590151292 4.9863565083981527
table Lanczos3 1 0.086816414962307964 0.95498101496199905 0.84400777458962839 2.9515951830964857 1.5825685902001803 4.9863565083694796
earlier Lanczos3 2 0.086816414535060171 0.95498101255631473 0.84400777357266021 2.9515951804203229 1.5825685916442156 4.9863565075227472
table Lanczos3 2 0.086816402105639873 0.95498094257600252 0.84400774398192246 2.9515951025614182 1.5825686336591203 4.9863564828859825
earlier Nelson 2 2.5906836021130681 5.6177716859266364e-09 -0.057701013185276984
table Nelson 2 2.5906836011381746 5.6177709833632985e-09 -0.05770101364023017
earlier Lanczos2 1 0.096251029938798499 1.0057332848592826 0.86424689055482773 3.0078283914892134 1.5529016878728037 5.0028798099838179
table Lanczos2 1 0.096251029857766318 1.0057332844481048 0.86424689034732227 3.0078283909811816 1.5529016881613074 5.0028798098149574
earlier BoxBOD 1 213.80940889051178 0.54723748541787864
table BoxBOD 1 213.80940891536466 0.54723748516412307
earlier MGH10 2 0.0056096364710277319 6181.3463462864329 345.22363462413898
table MGH10 2 0.0056096365248811137 6181.346338277116 345.22363435462086
earlier Rat43 1 699.64151269654315 5.2771253024225304 0.75962938329167862 1.2792483859005062
table Rat43 1 699.64151275306585 5.2771252871190324 0.75962938191842611 1.279248380789556
earlier Rat43 2 699.64151271434139 5.2771252979091372 0.75962938288239568 1.2792483844089821
table Rat43 2 699.64151342203479 5.2771251525945555 0.75962936901181954 1.2792483392973748
earlier Bennett5 2 -2523.5057283993542 46.736564325595076 0.93218483711133449
table Bennett5 2 -2523.5050257502021 46.736561382012702 0.93218488504721597
'''

getcontext().prec = 50
U = D(2) ** -53


def ln(x):
    return x.ln()


def ex(x):
    return x.exp()


MODELS = {
    'Chwirut1': lambda b, x: ex(-b[0] * x[0]) / (b[1] + b[2] * x[0]),
    'Chwirut2': lambda b, x: ex(-b[0] * x[0]) / (b[1] + b[2] * x[0]),
    'Lanczos1': lambda b, x: b[0] * ex(-b[1] * x[0]) + b[2] * ex(-b[3] * x[0]) + b[4] * ex(-b[5] * x[0]),
    'Lanczos2': lambda b, x: b[0] * ex(-b[1] * x[0]) + b[2] * ex(-b[3] * x[0]) + b[4] * ex(-b[5] * x[0]),
    'Lanczos3': lambda b, x: b[0] * ex(-b[1] * x[0]) + b[2] * ex(-b[3] * x[0]) + b[4] * ex(-b[5] * x[0]),
    'Nelson': lambda b, x: b[0] - b[1] * x[0] * ex(-b[2] * x[1]),
    'BoxBOD': lambda b, x: b[0] * (1 - ex(-b[1] * x[0])),
    'MGH10': lambda b, x: b[0] * ex(b[1] / (x[0] + b[2])),
    'Rat43': lambda b, x: b[0] / ex(ln(1 + ex(b[1] - b[2] * x[0])) / b[3]),
    'Bennett5': lambda b, x: b[0] * ex(-ln(b[1] + x[0]) / b[2]),
}


def read(name, folder):
    lines = open(os.path.join(folder, name + '.dat')).read().splitlines()
    first, last = map(int, re.search(r'Data\s+\(lines\s+(\d+)\s+to\s+(\d+)\)', '\n'.join(lines)).groups())
    cert, se = [], []
    for line in lines[:first]:
        m = re.match(r'\s*b\d+\s*=\s*(\S+)\s+(\S+)\s+(\S+)\s+(\S+)', line)
        if m:
            cert.append(D(m.group(3)))
            se.append(D(m.group(4)))
    rows = []
    for line in lines[first - 1:last]:
        v = [D(t) for t in line.split()]
        y = ln(v[0]) if name == 'Nelson' else v[0]  # Nelson's model is of log(y)
        rows.append((y, v[1:]))
    return cert, se, rows


def residuals(name, b, rows):
    f = MODELS[name]
    return [(y - f(b, x), f(b, x)) for y, x in rows]


def ssr(name, b, rows):
    return sum(r * r for r, _ in residuals(name, b, rows))


def jacobian(name, b, rows):
    f = MODELS[name]
    cols = []
    for i in range(len(b)):
        h = D('1e-22') * max(abs(b[i]), D(1))
        up = list(b); up[i] += h
        dn = list(b); dn[i] -= h
        cols.append([(f(up, x) - f(dn, x)) / (2 * h) for _, x in rows])
    return cols


def solve(a, g):
    n = len(g)
    m = [list(a[i]) + [g[i]] for i in range(n)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        for r in range(c + 1, n):
            q = m[r][c] / m[c][c]
            for k in range(c, n + 1):
                m[r][k] -= q * m[c][k]
    x = [D(0)] * n
    for r in reversed(range(n)):
        x[r] = (m[r][n] - sum(m[r][k] * x[k] for k in range(r + 1, n))) / m[r][r]
    return x


def normal(name, b, rows):
    j = jacobian(name, b, rows)
    r = [e for e, _ in residuals(name, b, rows)]
    p = len(b)
    a = [[sum(j[i][t] * j[k][t] for t in range(len(rows))) for k in range(p)] for i in range(p)]
    g = [sum(j[i][t] * r[t] for t in range(len(rows))) for i in range(p)]
    return a, g


def minimiser(name, cert, rows):
    b = list(cert)
    for _ in range(8):
        a, g = normal(name, b, rows)
        b = [bi + di for bi, di in zip(b, solve(a, g))]
    return b


def digits(value, exact):
    if value == exact:
        return 11.0
    return max(0.0, min(11.0, -math.log10(abs(float((value - exact) / exact)))))


def inverse_diagonal(a):
    p = len(a)
    out = []
    for i in range(p):
        e = [D(1) if k == i else D(0) for k in range(p)]
        out.append(solve(a, e)[i])
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', '..', 'numeric', 'optim', 'testdata',
        'nist')
    runs = [line.split() for line in RUNS.splitlines() if line.strip()]
    cache = {}
    print('%-9s %s %-8s %9s %9s %8s %8s %8s' % ('problem', 's', 'exp, log', 'excess', 'rounding',
                                                   'reached', 'allowed', 'resolved'))
    for run in runs:
        tag, name, start, values = run[0], run[1], run[2], [D(v) for v in run[3:]]
        if name not in cache:
            cert, se, rows = read(name, folder)
            bmin = minimiser(name, cert, rows)
            smin = ssr(name, bmin, rows)
            a, _ = normal(name, bmin, rows)
            inv = inverse_diagonal(a)
            res = residuals(name, bmin, rows)
            noise = 2 * sum((r * U * abs(f)) ** 2 for r, f in res).sqrt() / smin
            cache[name] = (rows, bmin, smin, inv, noise)
        rows, bmin, smin, inv, noise = cache[name]
        excess = (ssr(name, values, rows) - smin) / smin
        reached = min(digits(v, e) for v, e in zip(values, bmin))

        def guaranteed(eps):
            return min(digits(e + (eps * smin * q).sqrt(), e) for e, q in zip(bmin, inv))

        print('%-9s %s %-8s %9.1e %9.1e %8.1f %8.1f %8.1f' % (
            name, start, tag, float(excess), float(noise), reached, guaranteed(D('1e-10')),
            guaranteed(noise)))


if __name__ == '__main__':
    main()
