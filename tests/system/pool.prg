'! The Grunfeld investment data (10 firms x 20 years, system/testdata/grunfeld.csv) as pool
'! series INV?, VALUE? and CAPITAL? with identifiers F1 ... F10: pooled least squares, fixed
'! effects and random effects, each table followed by the first effect; the pool is saved and
'! its random-effects table shown again after a restart, and once more after it is stored in
'! a database and fetched into a new workfile. Every figure of the expected output is
'! R's (plm 2.6, lm) from system/testdata/pool_grunfeld_reference.csv, made by
'! pool_grunfeld_reference.R, rounded to the table's format: the pooled_, within_ and random_
'! coefficients, standard errors, t-statistics and probabilities, the effects (fixef, ranef), and
'! the statistics lines pooled_table_, within_table_, random_gls_ and random_unweighted_ with
'! pooled_loglik, pooled_f, within_loglik and within_f.
'! fixture: system/testdata/grunfeld.csv
'! part: save
'! creates: pooled.zf1
create a 1935 1954
read grunfeld.csv 31
pool p f1 f2 f3 f4 f5 f6 f7 f8 f9 f10
p.ls inv? value? capital?
p.output
p.ls(f) inv? value? capital?
p.output
= p.@effects(1)
p.ls(r) inv? value? capital?
p.output
= p.@effects(1)
= p.@ncross
= p.@regobs
save pooled
'! part: reload
load pooled
p.output
= p.@effects(1)
'! part: store
'! stdout: any
'! creates: macro.zdb
load pooled
dbcreate macro
store(d=macro) p
'! part: fetch
create a 1935 1954
fetch(d=macro) p
p.output
= p.@effects(1)
