'! The derivatives and gradients views of systems over Klein's model I data (the KleinI data of
'! R's systemfit, system/testdata/klein_data.csv). S1 is linear with an AR(1) term in its first
'! equation; at C = 0 its gradient is -2 X'y per equation (the AR column the lagged dependent
'! variable) and the Newton direction -2 times the least-squares coefficients of each equation
'! (CONS on C P PLAG W and CONS(-1) over 1922-1941, I and WP over 1921-1941), from R's qr.solve,
'! the mean over the 21 observations of the system sample. S2 is nonlinear, C(2) shared by both
'! equations; its derivative texts are worked by hand. The texts follow the written rules of the
'! views; the expected output is written by hand.
'! fixture: system/testdata/klein_data.csv
create a 1920 1941
read klein_data.csv 14
system s1
s1.append cons = c(1) + c(2)*p + c(3)*plag + c(4)*w + [ar(1)=c(13)]
s1.append i = c(5) + c(6)*p + c(7)*plag + c(8)*klag
s1.append wp = c(9) + c(10)*x + c(11)*xlag + c(12)*trend
s1.derivs
s1.grads
system s2
s2.append cons = c(1)*exp(c(2)*p) + c(3)*w
s2.append i = c(4) + c(2)*plag^c(5)
s2.derivs
