'! Views of workfile objects are shown in their objects' windows, each printed once when shown:
'! two views of one series, a group's views and its redefinition while its window is open, then
'! the objects deleted, renamed and closed with the workfile while their windows hold views of
'! them. The date and time of the tables' header are written DATE and TIME.
create u 6
series x = @trend
series y = x*2
x.stats
x.stats
group g x y
g.stats
g.cov
delete x
show y
rename y z
z.stats
group g z
series w = 1
w.stats
close
create u 3
series a = 1
series b = 2
show a b
