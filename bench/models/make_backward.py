#!/usr/bin/env python3
"""make_backward.py: a backward-looking model of 7,000 equations for timing the model solver.

Standard library only, fixed seed. Writes, into the folder given (default: this one):
  backward.prg        a program that builds a quarterly workfile (1950q1-2010q4), its series,
                      the model BACK (through MERGE of backward_eqs.txt) and times
                      BACK.SOLVE with Gauss-Seidel and with Newton over the 200 quarters
                      1960q1-2009q4 (TIC / @TOC);
  backward_eqs.txt    the model's equations, one a line;
  backward_table.csv  the table of the equations: region, position, kind, text.
Usage: python3 make_backward.py [FOLDER] [REGIONS]  (100 regions of 70 equations by default)

Per region r (names R<r>_...): a simultaneous core of 8 (output Y, consumption C, disposable
income YD, taxes T, investment I, imports M, exports X, wages W) in which X is a trade identity
over the imports of three partner regions, so the cores of all regions make one block of 8 x
regions equations; then, recursive after the core, the capital stock K, a log-linear price P
with lags up to 4 and 60 further equations Z1..Z60 (linear and log-linear behavioural
equations with lags up to 4, and identities). Every block is a contraction: the core's
multiplier is about 0.45.
"""
import os
import random
import sys

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
regions = int(sys.argv[2]) if len(sys.argv) > 2 else 100
rng = random.Random(20261215)

equations = []  # (region, position, kind, text)
series = {}     # name -> starting level of its actual values


def add(region, kind, text):
    equations.append((region, len([e for e in equations if e[0] == region]), kind, text))


for r in range(regions):
    p = f"R{r}_"
    partners = rng.sample([q for q in range(regions) if q != r], 3) if regions > 3 else \
        [q for q in range(regions) if q != r]
    share = 0.9 / max(len(partners), 1)
    a0 = round(rng.uniform(5, 15), 3)
    b0 = round(rng.uniform(2, 6), 3)
    add(r, "identity", f"@identity {p}Y = {p}C + {p}I + {p}G + {p}X - {p}M")
    add(r, "linear", f"{p}C = {a0} + 0.4*{p}YD + 0.1*{p}W + 0.2*{p}C(-1)")
    add(r, "identity", f"@identity {p}YD = {p}Y - {p}T")
    add(r, "linear", f"{p}T = 0.2*{p}Y + 0.5")
    add(r, "linear", f"{p}I = {b0} + 0.1*{p}Y + 0.3*{p}I(-1) - 0.01*{p}K(-1)")
    add(r, "linear", f"{p}M = 0.15*{p}Y + 0.1*{p}M(-1)")
    add(r, "identity", "@identity " + f"{p}X = " + " + ".join(
        f"{share:.4f}*R{q}_M" for q in partners))
    add(r, "linear", f"{p}W = 0.3*{p}Y + 0.5*{p}W(-1)")
    add(r, "linear", f"{p}K = 0.975*{p}K(-1) + {p}I")
    add(r, "loglinear",
        f"{p}P = exp(0.6*log({p}P(-1)) + 0.2*log({p}P(-4)) + 0.05*log({p}Y) + 0.1)")
    for k in range(1, 61):
        z = f"{p}Z{k}"
        prev = f"{p}Z{k - 1}" if k > 1 else f"{p}Y"
        lag = 1 + k % 4
        if k % 5 == 0:
            add(r, "identity", f"@identity {z} = {prev} + {p}Z{k - 2 if k > 2 else 1}")
        elif k % 2 == 0:
            c = round(rng.uniform(0.1, 0.5), 3)
            add(r, "loglinear",
                f"{z} = exp({c} + 0.5*log({z}(-1)) + 0.1*log({prev}) + 0.1*log({p}ZX({-lag})))")
        else:
            c = round(rng.uniform(1, 3), 3)
            add(r, "linear", f"{z} = {c} + 0.4*{z}(-{lag}) + 0.05*{prev} + 0.2*{p}ZX")
    for name, level in (("Y", 100), ("C", 60), ("YD", 80), ("T", 20), ("I", 15), ("M", 15),
                        ("X", 14), ("W", 30), ("K", 300), ("P", 1.5), ("G", 20), ("ZX", 5)):
        series[p + name] = level
    for k in range(1, 61):
        series[f"{p}Z{k}"] = 10 + k % 7

with open(os.path.join(folder, "backward_eqs.txt"), "w") as out:
    for e in equations:
        out.write(e[3] + "\n")
with open(os.path.join(folder, "backward_table.csv"), "w") as out:
    out.write("region,position,kind,text\n")
    for e in equations:
        out.write(f'{e[0]},{e[1]},{e[2]},"{e[3]}"\n')
with open(os.path.join(folder, "backward.prg"), "w") as out:
    out.write("' backward.prg: written by make_backward.py; run from its folder.\n")
    out.write("create q 1950q1 2010q4\n")
    for name, level in series.items():
        out.write(f"series {name} = {level} * (1 + 0.002*@trend) + 0.1*sin(@trend)\n")
    out.write("model back\n")
    out.write("tic\n")
    out.write("back.merge(t) backward_eqs.txt\n")
    out.write("=@toc\n")
    out.write("smpl 1960q1 2009q4\n")
    for solver in ("g", "n"):
        out.write("tic\n")
        out.write(f"back.solve(o={solver}, c=1e-8, g=n)\n")
        out.write("=@toc\n")
        out.write(f"=@elem(r0_y_0, \"2009q4\")\n")
print(f"{len(equations)} equations, {len(series)} series")
