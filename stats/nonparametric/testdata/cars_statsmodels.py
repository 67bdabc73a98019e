# cars_statsmodels.py: statsmodels' lowess of R's cars data (cars.csv, written by cars_fits.R),
# beside R's: frac = 0.3 (15 of 50 neighbours), it = 0 and it = 3, delta = 0, the fits returned
# in the data's order. Writes cars_statsmodels.csv (case, obs, value) for
# local_regression_test.cpp.
#
# Made with Python 3.11 and statsmodels 0.13 (Debian). Rerun from this folder:
#     /usr/bin/python3 cars_statsmodels.py
import csv

import numpy as np
from statsmodels.nonparametric.smoothers_lowess import lowess

with open("cars.csv") as source:
    rows = list(csv.DictReader(source))
speed = np.array([float(r["speed"]) for r in rows])
dist = np.array([float(r["dist"]) for r in rows])

with open("cars_statsmodels.csv", "w", newline="") as target:
    out = csv.writer(target, lineterminator="\n")
    out.writerow(["case", "obs", "value"])
    for iterations in (0, 3):
        fitted = lowess(dist, speed, frac=0.3, it=iterations, delta=0.0, return_sorted=False)
        for obs, value in enumerate(fitted, start=1):
            out.writerow([f"statsmodels_{iterations}", obs, repr(float(value))])
