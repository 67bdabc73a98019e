'! status: nonzero
' object: the state-space object through the command road: SSPACE and STATESPACE declare it,
' APPEND adds the lines of the local level model of the Nile flow (a signal on one state, each
' with a variance), SPEC and SHOW give the text, COPY copies it. ML over a workfile without the
' signal's series stops on the missing NILE.
' The expected output was written by hand: the range lines of CREATE, then the text as appended,
' three times (SPEC, the copy's SPEC, SHOW), and the message of error 6 naming NILE.
' group: statespace
create a 1871 1970
sspace ss1
ss1.append @signal nile = sv1 + [var = exp(c(1))]
ss1.append @state sv1 = sv1(-1) + [var = exp(c(2))]
ss1.spec
copy ss1 ss2
ss2.spec
statespace ss3
show ss1
ss1.ml
