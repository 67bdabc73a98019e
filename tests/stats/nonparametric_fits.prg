'! args: --max-errors 10
'! status: 1
'! Nonparametric fits of R's cars data (speed, stopping distance; 50 observations) typed as
'! commands, LINEFIT's cubic, NNFIT's exact LOESS with span 0.3 (15 neighbours) and KERFIT's
'! binned local quadratic with the normal kernel (h = 1.72 on the 22 whole speeds), each saved
'! as a series; the workfile is saved by one process and read back by a second. The values read
'! back are R's (stats/nonparametric/testdata/cars_fits.R) at observations 1, 3 and 50 (speeds
'! 4, 7 and 25): lm(dist ~ poly(speed, 3, raw = TRUE)) (case lm_3: 2.76098084161,
'! 14.4859122744, 92.1747147541), lowess(f = 0.3, iter = 0, delta = 0) (lowess_0:
'! 5.65868492524, 13.1210814379, 96.6245893931) and KernSmooth::locpoly(degree = 2, kernel =
'! "normal", bandwidth = 1.72, gridsize = 22, range.x = c(4, 25)) (locpoly_n_2: 6.00271678087,
'! 12.5766234323, 93.2680694086). The label lines hold the commands as the views write them.
'! A degree of 26 fails the options check in a program (error 80 with its detail) and writes
'! nothing; a one-member group is error 626.
'! fixture: stats/nonparametric/testdata/cars.csv
'! part: make
create u 50
read cars.csv 2
group g speed dist
g.linefit(xd=3, s=fit)
g.nnfit(b=0.3, x, s=lw)
g.kerfit(k=n, b=1.72, 22, d=2, s=kf)
g.linefit(xd=26, s=bad)
group one speed
one.nnfit
save cars
'! part: load
load cars
= fit(1)
= fit(3)
= fit(50)
= lw(1)
= lw(3)
= lw(50)
= kf(1)
= kf(3)
= kf(50)
show bad
