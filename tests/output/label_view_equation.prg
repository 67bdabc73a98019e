'! An equation's label at the terminal: the same two-column table as a series' label, titled
'! "Equation Description", with the equation's name, the description and the remarks typed for
'! it. The last-update row carries the time of the run: masked.
'! mask: s/Last Update: .*/Last Update: STAMP/
create u 6
series y
y.fill 2, 3, 5, 4, 6, 8
series x
x.fill 1, 2, 3, 4, 5, 6
equation eq.ls y c x
eq.label(d) Y on X
eq.label(r) first remark
eq.label(r) second remark
show eq.label
