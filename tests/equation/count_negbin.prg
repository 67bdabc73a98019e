'! The negative binomial count model typed as commands over two data sets of R's AER package, read
'! from the CSV files R wrote (equation/testdata/count_doctorvisits.csv and count_recreation.csv):
'! DoctorVisits, whose likelihood is not concave at the starting values, and RecreationDemand.
'! Every number of the tables is R's (MASS::glm.nb finished by Newton steps on the joint
'! likelihood, equation/testdata/count_negbin_reference.txt made by count_negbin_reference.R)
'! rounded to the table's format: the standard errors from the inverse negative Hessian in (b,
'! SHAPE = -ln(theta)), the z probabilities two-sided normal ones, the statistics those of the
'! residuals y - mu, the restricted likelihood R's constant-only Poisson glm. = E1.@LOGL shows the
'! log likelihood to 12 digits. RecreationDemand runs with C=1E-10: at the default criterion its
'! estimates agree with R's to 9 digits, and the R-squared of its residuals y - mu (a few fitted
'! means are very large) carries that into the table's ninth digit (-583.883307 where R's
'! -583.8833083 rounds to -583.883308). The iteration count of the convergence line is the
'! program's own and is written N; the date and time DATE and TIME.
'! fixture: equation/testdata/count_doctorvisits.csv equation/testdata/count_recreation.csv
'! mask: s|^Convergence achieved after [0-9]* iterations$|Convergence achieved after N iterations|
create u 5190
read count_doctorvisits.csv 13
equation e1.count(d=b) visits c female age agesq income illness reduced health private freepoor freerepat nchronic lchronic
e1.output
= e1.@logl
create u 659
read count_recreation.csv 8
equation e2.count(d=b,c=1e-10) trips c quality ski income userfee costc costs costh
e2.output
= e2.@logl
