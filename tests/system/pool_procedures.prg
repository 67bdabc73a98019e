'! Pool procedures on the Grunfeld data (system/testdata/grunfeld.csv, identifiers F1 ... F10):
'! GENR per identifier, fixed effects, residual and per-period statistics series, a system made
'! from the pool and estimated, then STORE, FETCH and DELETE of pool series through a database.
'! Expected figures: LNINVF1 at 1935 log(317.6) = 5.76079272937, RESIDF1 at 1935 0.39991363 to
'! eight decimals (statsmodels, lnresid_F1_1935 of system/testdata/pool_procedures_reference.csv, made by
'! pool_procedures_reference.py), INVMEAN at 1935 the mean of the ten firms' 1935 values
'! 727.46 / 10 = 72.746 (by hand from the fixture), the system's coefficients in the order the
'! equations name them: first C(3), the effect of F1, -70.2967174555 (within_effect_F1 of the
'! same file), then C(1), the VALUE slope 0.110123804121 (within_value); after the fetch
'! INVF3 at 1935 33.1 and INVF10 at 1954 5.12 (the fixture). The pool's text file of INV? and
'! VALUE? (one row per firm and year) read into a new workfile gives INVF3 at 1935 33.1, VALUEF1
'! at 1935 3078.5 and VALUEF10 at 1954 58.12 (the fixture).
'! fixture: system/testdata/grunfeld.csv
'! part: make
create a 1935 1954
read grunfeld.csv 31
pool p f1 f2 f3 f4 f5 f6 f7 f8 f9 f10
p.genr lninv? = log(inv?)
= @elem(lninvf1, "1935")
p.ls(f) lninv? value? capital?
p.makeresids
= @round(@elem(residf1, "1935") * 1e8) / 1e8
p.makestats inv? @ mean
= @elem(invmean, "1935")
p.makesystem(sp, f) inv? value? capital?
sp.ls
= sp.@coefs(1)
= sp.@coefs(2)
'! part: store
'! stdout: any
'! creates: macro.zdb g.csv
create a 1935 1954
read grunfeld.csv 31
pool p f1 f2 f3 f4 f5 f6 f7 f8 f9 f10
dbcreate macro
p.store(d=macro) inv? value?
p.write(t=txt) g.csv inv? value?
'! part: fetch
create a 1935 1954
pool p f1 f2 f3 f4 f5 f6 f7 f8 f9 f10
p.fetch(d=macro) inv?
= @elem(invf3, "1935")
= @elem(invf10, "1954")
'! part: read
create a 1935 1954
pool p f1 f2 f3 f4 f5 f6 f7 f8 f9 f10
p.read(t=txt) g.csv inv? value?
= @elem(invf3, "1935")
= @elem(valuef1, "1935")
= @elem(valuef10, "1954")
