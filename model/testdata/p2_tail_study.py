#!/usr/bin/env python3
"""How far the seven-marker P-square bounds of stochastic_replication.py stray from the exact
Hazen quantiles: 200 channels of 10,000 standard normal draws, p = 0.025; prints the median,
the 90th percentile and the largest of max(|upper error|, |lower error|) in S.D.s, and the share
above 0.1 (0.075 with this seed). Run from the repository root."""
import random, sys
sys.path.insert(0, "model/testdata")
from stochastic_replication import p2_bounds, hazen
rng = random.Random(1)
errs = []
for rep in range(200):
    v = [rng.gauss(0, 1) for _ in range(10000)]
    u, l = p2_bounds(v, 0.025)
    errs.append((abs(u - hazen(v, 0.975)), abs(l - hazen(v, 0.025))))
import statistics
a = sorted(max(e) for e in errs)
print("median", a[100], "90%", a[180], "max", a[-1], "share>0.1", sum(x > 0.1 for x in a) / 200)
