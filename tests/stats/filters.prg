'! The Hodrick-Prescott trend and exponential smoothing typed as commands over the Nile flows and
'! the airline passengers (stats/filters/testdata), saved by one process and read back by a
'! second. The tables must equal the golden ones: single smoothing of the Nile with Alpha 0.3 (SSR
'! 2075333.78, last level 788.440126) and Holt's with 0.5 and 0.2 (SSR 2447013.27, level
'! 726.083123, trend -28.6531032), the multiplicative and additive Holt-Winters fits of the
'! passengers with twelve seasons; the values read back are those of the exact trend
'! (hp_reference.txt: TR at 1871 and 1970) and of the smoothing reference
'! (smoothing_reference.txt: the first forecasts of XS, APSM and the last of APSA). The date and
'! time of the tables' header are written DATE and TIME.
'! fixture: stats/filters/testdata/nile.csv stats/filters/testdata/airpass.csv
'! part: make
create a 1871 1980
smpl 1871 1970
read nile.csv 2
flow.hpf(1600) tr
show flow.smooth(s, 0.3) xs
show flow.smooth(n, 0.5, 0.2) xh
save nile
create m 1949:01 1962:12
smpl 1949:01 1960:12
read airpass.csv 2
show passengers.smooth(m) apsm 12
show passengers.smooth(a,0.2,0.1,0.3) apsa 12
save air
'! part: load
load nile
= tr(1)
= tr(100)
= xs(101)
= xs(110)
load air
= apsm(145)
= apsa(168)
