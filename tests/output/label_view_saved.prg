'! A series' label shown at the terminal as its two-column table, saved, and shown again by a
'! second process from the saved workfile. The title row spans the table; each row has its
'! caption and its value. The last-update row carries the time of the run: masked.
'! mask: s/Last Update: .*/Last Update: STAMP/
'! part: save
'! creates: t.zf1
create u 5
series gdp = @trend
gdp.label(d) Gross domestic product
gdp.label(u) billions
gdp.label(r) first remark
show gdp.label
save t
'! part: load
load t
show gdp.label
