'! args: --max-errors 10
'! status: 1
' equation_views: the Longley regression (NIST StRD) and its views and procedures: the
' representations with the estimates at ten digits, the coefficient covariance, the residual
' series and the regressor group; the covariance of an unestimated equation is error 53.
' The expected output was typed by hand from R's figures (equation_views_reference.R beside this
' file: lm on the same data, its coefficients, vcov and residuals to 10 digits; the coefficients
' are the NIST certified values to 10 digits) in each view's layout: the substituted
' coefficients at 10 significant digits, the covariance and residual sheets with numbers of at
' most 8 characters besides the sign (7 significant digits, E notation beyond that), the group
' sheet the typed data.
' group: equation (run with --max-errors 10, so that the failing case does not end the run)
create a 1947 1962
series y
y.fill 60323, 61122, 60171, 61187, 63221, 63639, 64989, 63761, 66019, 67857, 68169, 66513, 68655, 69564, 69331, 70551
series x1
x1.fill 83.0, 88.5, 88.2, 89.5, 96.2, 98.1, 99.0, 100.0, 101.2, 104.6, 108.4, 110.8, 112.6, 114.2, 115.7, 116.9
series x2
x2.fill 234289, 259426, 258054, 284599, 328975, 346999, 365385, 363112, 397469, 419180, 442769, 444546, 482704, 502601, 518173, 554894
series x3
x3.fill 2356, 2325, 3682, 3351, 2099, 1932, 1870, 3578, 2904, 2822, 2936, 4681, 3813, 3931, 4806, 4007
series x4
x4.fill 1590, 1456, 1616, 1650, 3099, 3594, 3547, 3350, 3048, 2857, 2798, 2637, 2552, 2514, 2572, 2827
series x5
x5.fill 107608, 108632, 109773, 110929, 112075, 113270, 115094, 116219, 117388, 118734, 120445, 121950, 123366, 125368, 127852, 130081
series x6
x6.fill 1947, 1948, 1949, 1950, 1951, 1952, 1953, 1954, 1955, 1956, 1957, 1958, 1959, 1960, 1961, 1962
equation eq1.ls y c x1 x2 x3 x4 x5 x6
eq1.spec
show eq1.spec
eq1.cov
eq1.makeresid
eq1.makeresid(s) r2
eq1.makeregs g1
show g1
equation e0
e0.cov
