#!/usr/bin/python3
# Makes the block-structure fixture of the equation-set tests with SciPy (python3-scipy
# 1.10.1, Debian's /usr/bin/python3): 1,000 random equation sets of 1 to 30 equations
# Yi = ... reading other equations' variables unlagged (dependencies), lagged (no
# dependencies) and sometimes their own variable (lagged or not), and the strongly
# connected components of each set's contemporaneous dependency graph from
# scipy.sparse.csgraph.connected_components(connection="strong").
# Rerun from this folder: /usr/bin/python3 make_block_fixture.py
# Writes block_sets.csv (graph, equation, text) and block_components.csv
# (graph, equation, component label, self: 1 when the equation reads itself unlagged).
import csv
import random

import numpy
from scipy.sparse import csr_matrix
from scipy.sparse.csgraph import connected_components

random.seed(1215)
GRAPHS = 1000

with open("block_sets.csv", "w", newline="") as sets_file, \
        open("block_components.csv", "w", newline="") as comp_file:
    sets = csv.writer(sets_file)
    comps = csv.writer(comp_file)
    sets.writerow(["graph", "equation", "text"])
    comps.writerow(["graph", "equation", "component", "self"])
    for g in range(GRAPHS):
        n = random.randint(1, 30)
        density = random.choice([0.02, 0.05, 0.1, 0.15])
        rows, cols = [], []
        selfs = []
        for i in range(n):
            terms = ["X"]
            for j in range(n):
                if j == i:
                    continue
                r = random.random()
                if r < density:
                    terms.append(f"0.1*Y{j + 1}")
                    rows.append(i)
                    cols.append(j)
                elif r < 1.3 * density:
                    terms.append(f"0.2*Y{j + 1}(-1)")
            own = random.random()
            self_ref = 0
            if own < 0.1:
                terms.append(f"0.3*Y{i + 1}")
                self_ref = 1
            elif own < 0.2:
                terms.append(f"0.3*Y{i + 1}(-1)")
            random.shuffle(terms)
            selfs.append(self_ref)
            sets.writerow([g, i, f"Y{i + 1} = " + " + ".join(terms)])
        graph = csr_matrix((numpy.ones(len(rows)), (rows, cols)), shape=(n, n))
        _, labels = connected_components(graph, directed=True, connection="strong")
        for i in range(n):
            comps.writerow([g, i, int(labels[i]), selfs[i]])
