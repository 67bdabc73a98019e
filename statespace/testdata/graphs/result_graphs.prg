' The result graphs of Nile's local level after ML: the one-step signal prediction with its band
' of two standard errors (GRAPH01) and the actual, predicted and standardized residual (GRAPH02).
create a 1871 1970
read nile.csv 1
sspace ss1
ss1.append @signal nile = sv1 + [var = exp(c(1))]
ss1.append @state sv1 = sv1(-1) + [var = exp(c(2))]
ss1.append param c(1) 9.6 c(2) 7.3
ss1.ml(c=1e-8)
ss1.signalgraphs(t=pred)
ss1.resids
