' make_gdp.prg: writes gdp.zf1, the workfile of table_label.sh, run once through zolvin in
' tests/gui/table_label: GDP with a description, units and a remark (a saved workfile keeps the
' time of its last update, so the label view pictures the same at every run).
create a 1990 1999
series gdp = @trend
gdp.label(d) Gross domestic product
gdp.label(u) billions
gdp.label(r) first remark
save gdp
