'! White (H) and Newey-West (N) standard errors with as many observations as coefficients give
'! error 29 at estimation, from every least-squares road and whatever the data; the ordinary
'! covariance at n = k is estimated with NA standard errors and its table shows; the session goes
'! on. The commands and the reasons for each expected value are in the program below;
'! the table's date and time are written DATE and TIME.
'! args: --max-errors 30
'! status: 1
' robust_covariance_counts: White and Newey-West standard errors need more observations than
' coefficients; the counts alone decide, before any work, and the session goes on
' group: equation
' 1. x = @trend is 0 .. 9, y = 1 + 2x; the sample 2 3 holds x = 1, 2 and y = 3, 5
create u 10
genr x = @trend
genr y = 1 + 2*x
smpl 2 3
' 2. n = k = 2 with H or N: error 29 from the list, TSLS, the explicit linear equation and the
'    nonlinear one, bare or named (lines 11 to 18)
ls(h) y c x
ls(n) y c x
tsls(h) y c x @ c x
tsls(n) y c x @ c x
ls(h) y = c(1) + c(2)*x
equation e1.ls(n) y = c(1) + c(2)*exp(x/10)
equation e2.tsls(h) y = c(1) + c(2)*exp(x/10) @ c x
nls(n) y = c(1)*y(-1) + c(2)
' 3. random y: the same error whatever the values (lines 22, 23, 26 and 27)
rndseed 1
genr z = nrnd
ls(h) z c x
ls(n) z c x
rndseed 2
genr z = nrnd
ls(h) z c x
ls(n) z c x
' 4. the ordinary covariance at n = k: estimated, exact fit C(1) = 1, C(2) = 2, its standard
'    errors and the S.E. of regression NA (no degrees of freedom), R-squared 1, mean of y 4 and
'    its S.D. sqrt(2) = 1.414214; no Durbin-Watson, log likelihood or criteria (SSR 0)
equation e0.ls y c x
show e0
= e0.@coefs(2)
= e0.@stderrs(1)
= e0.@se
' 5. three observations for two coefficients: White is formed, and exact fit gives standard
'    errors 0 (x = 0, 1, 2, y = 1, 3, 5)
smpl 1 3
equation e3.ls(h) y c x
= e3.@coefs(2)
= e3.@stderrs(2)
' 6. the session went on: no equation named E1 or E2 was kept
= @isobject("e1") + @isobject("e2")
