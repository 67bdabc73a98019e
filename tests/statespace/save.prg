'! status: nonzero
' save: a workfile holding a state-space object is not saved in this version: SAVE answers
' error 950 naming SSPACE, and the run stops there.
' The expected output was written by hand: the range lines of CREATE and the message of 950.
' group: statespace
create a 1871 1970
sspace ss1
ss1.append @state sv1 = sv1(-1)
save t
