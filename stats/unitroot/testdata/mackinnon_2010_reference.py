#!/usr/bin/python3
"""MacKinnon's critical values and p-values of the Dickey-Fuller t statistic as statsmodels
gives them, for the unit-root table file's tests (unit_root_table_generator_test.cpp).

Made with statsmodels 0.13.5 and scipy 1.10.1 (Debian python3-statsmodels, python3-scipy) under
Debian's /usr/bin/python3. Rerun from this folder:

    /usr/bin/python3 mackinnon_2010_reference.py

Writes mackinnon_2010_statsmodels.txt, one line per record:

    crit REG N T cv1 cv5 cv10
        statsmodels.tsa.adfvalues.mackinnoncrit(N, REG, T): MacKinnon's (2010) response
        surfaces beta_inf + beta_1/T + beta_2/T^2 + beta_3/T^3 at the 1%, 5% and 10% levels;
        T = 0 stands for nobs = inf (beta_inf). REG is n (no terms; MacKinnon 1996, N = 1 only),
        c (constant), ct (and trend), ctt (and trend squared). T is the number of observations
        of the Dickey-Fuller regression, as statsmodels' adfuller and coint pass it.
    pvalue REG N STAT p
        statsmodels.tsa.adfvalues.mackinnonp(STAT, REG, N): the asymptotic p-value from
        MacKinnon's (1994) normal-quantile polynomials, N = 1..6 (the 1994 paper's range).
"""
import math
import os

from statsmodels.tsa.adfvalues import mackinnoncrit, mackinnonp

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = [25, 50, 100, 250, 500, 1000, 0]


def main():
    lines = []
    for reg in ("n", "c", "ct", "ctt"):
        counts = range(1, 2) if reg == "n" else range(1, 13)
        for n in counts:
            for size in SIZES:
                values = mackinnoncrit(N=n, regression=reg, nobs=math.inf if size == 0 else size)
                lines.append("crit %s %d %d %s" % (reg, n, size,
                                                   " ".join("%.10g" % v for v in values)))
    for reg in ("n", "c", "ct", "ctt"):
        counts = range(1, 2) if reg == "n" else range(1, 7)
        for n in counts:
            # Statistics about the 1% to 90% quantiles of each case.
            centre = mackinnoncrit(N=n, regression=reg, nobs=math.inf)[1]
            for shift in (-1.0, -0.5, 0.0, 0.5, 1.0, 1.5):
                stat = round(centre + shift, 2)
                lines.append("pvalue %s %d %.2f %.10g" % (reg, n, stat,
                                                          mackinnonp(stat, regression=reg, N=n)))
    with open(os.path.join(HERE, "mackinnon_2010_statsmodels.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
