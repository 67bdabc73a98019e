#!/usr/bin/env python3
# nile_summary.py: the exact mean and sample standard deviation of the annual Nile flows
# (nile.csv, 1871-1970, 10^8 cubic metres), computed in rational arithmetic and written with
# 20 significant digits to nile_summary.txt, which the plotted-series test reads.
#   mean = sum(x) / n;  deviation = sqrt(sum((x - mean)^2) / (n - 1))
import csv
from decimal import Decimal, getcontext
from fractions import Fraction
from pathlib import Path

here = Path(__file__).parent
with open(here / "nile.csv", newline="") as f:
    flows = [Fraction(row["flow"]) for row in csv.DictReader(f)]
n = len(flows)
mean = sum(flows) / n
squares = sum((x - mean) ** 2 for x in flows)
getcontext().prec = 40
variance = Decimal(squares.numerator) / Decimal(squares.denominator) / Decimal(n - 1)
deviation = variance.sqrt()
mean_text = Decimal(mean.numerator) / Decimal(mean.denominator)
with open(here / "nile_summary.txt", "w") as out:
    out.write(f"count {n}\n")
    out.write(f"minimum {min(flows)}\n")
    out.write(f"maximum {max(flows)}\n")
    out.write(f"mean {mean_text:.20g}\n")
    out.write(f"deviation {deviation:.20g}\n")
