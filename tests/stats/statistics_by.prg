'! Runs the program below as a program file over the warpbreaks fixture
'! (stats/category/testdata). The expected tables (statistics_by.out) are written by
'! statistics_by.R: the layout by hand, every figure from R (tapply; quantile(type = 9) for Blom's
'! quartile; sd; skewness and kurtosis as sums of cubed and fourth-power deviations over n - 1
'! divided by sd^3 and sd^4): by tension means 36.38889, 26.38889, 21.66667, medians 29.5, 27,
'! 20.5, standard deviations 16.44649, 9.121009, 8.352527, Blom quartiles 25.9375, 18, 15; all 54
'! looms mean 28.14815, median 26, standard deviation 13.19864, skewness 1.260131, kurtosis
'! 4.415717. With two classifiers the list writes each label once (SP). QUANT=1 stops the program
'! with error 80 and no table. The date and time of the tables' header are written DATE and TIME.
'! fixture: stats/category/testdata/warpbreaks.csv
'! file:
'! status: nonzero
' statistics_by: descriptive statistics of warpbreaks' breaks by wool and tension as a cross
' table with margins and the Blom quartile, by tension as a list with sparse labels, a frozen
' table shown again, and a quantile probability that a program refuses.
' Group: stats. Run as a program file.
create looms u 54
read warpbreaks.csv 3
breaks.statby(mean,med,std,skew,kurt,count,quant=0.25,q=b) wool tension
breaks.statby(list,sp) tension
breaks.statby(list,sp,nostd) wool tension
freeze(t1) breaks.statby tension
show t1
breaks.statby(nor,noc,nom,max,min,sum,na) wool tension
breaks.statby(quant=1) tension
breaks.statby tension
