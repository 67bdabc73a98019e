'! The window of a system at the terminal: SHOW opens it on the specification, whose text form
'! starts with the caption "System: KLEIN   Workfile: UNTITLED" and the labels of the system's
'! button bar (View ... Resids); estimating by the SUR procedure leaves the window on the text
'! (a refresh redraws the pane's view, it does not switch views), under the same caption and bar.
'! Klein's model I over the KleinI data of R's systemfit (system/testdata/klein_data.csv).
'! fixture: system/testdata/klein_data.csv
'! env: ZOLVIN_TEST_COMMANDS=1
create a 1920 1941
read klein_data.csv 14
system klein
klein.append cons = c(1) + c(2)*p + c(3)*plag + c(4)*w
klein.append i = c(5) + c(6)*p + c(7)*plag + c(8)*klag
klein.append wp = c(9) + c(10)*x + c(11)*xlag + c(12)*trend
klein.append inst g t wg trend klag plag xlag
show klein
_window
klein.sur
_window
= @round(klein.@coefs(1) * 1e4) / 1e4
