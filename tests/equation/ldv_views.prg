'! args: --max-errors 10
'! status: 1
' ldv_views: the frequencies of a binary equation's dependent variable, the prediction table of
' an ordered probit, and MAKELIMITS refused for a binary equation (error 77)
' group: equation (run with --max-errors 10, so that the failing case does not end the run)
' yb has 25 zeros and 15 ones; yo has 13, 15 and 12 observations of 0, 1 and 2, of which an
' ordered probit (testdata/ldv_views_reference.csv of the equation folder) predicts 14, 15
' and 11 as most probable, with probabilities summing to 12.920, 15.023 and 12.057
create a 1961 2000
series tt = @trend(1960)
series x = tt/10 + @sin(tt)
series z = @cos(2*tt)
series y = 1 + 0.5*x + 0.3*@sin(tt^2)
series v = 0.3*@sin(tt^2) + 0.1*z
series yb = v > 0
series yo = (v > -0.15) + (v > 0.15)
series yc = (y - 1.8)*(y > 1.8)
equation eq5.binary yb c x z
equation eq6.ordered yo x z
equation eq7.censored yc c x z
eq5.depfreq
eq6.predict
eq5.makelimits
