'! Copy and Paste between two workfile windows of different frequencies. In the monthly workfile M
'! (X = Y = 1 .. 24 from 1990:01, Y set to convert by sums, G = X Y) Select All and Copy take X, Y
'! and G; Paste in the quarterly workfile Q converts X by the default average and Y by its sum and
'! rebuilds G on them, and Q's window lists them under its header. The saved Q2 holds X =
'! (1+2+3)/3 = 2, 5, ..., 23 and Y = 1+2+3 = 6, 15, ..., 22+23+24 = 69 in the group G.
'! part: paste
'! env: ZOLVIN_TEST_COMMANDS=1
'! creates: q2.zf1
create m m 1990:01 1991:12
series x = @trend(1990:01) + 1
series y = x
y.setconvert s
group g x y
create q q 1990:1 1991:4
wf m
_menu 1001
_menu 24323
wf q
_menu 24324
_window
save q2
'! part: check
load q2
show g
