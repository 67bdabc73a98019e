'! The variables and equations views of a model window at the terminal: SHOW opens Klein's model
'! I, the Variables button (menu command 1001) lists the eleven variables under the title and
'! the counts, and three add factors assigned to the stochastic equations come in at the next
'! look; the Equations button (1000) lists the members again.
'! fixture: model/testdata/klein.csv
'! env: ZOLVIN_TEST_COMMANDS=1
create a 1920 1941
read klein.csv 12
model klein
klein.append cn = 16.555 + 0.017302*p + 0.21623*p(-1) + 0.81018*w
klein.append inv = 20.278 + 0.15022*p + 0.61594*p(-1) - 0.15779*k(-1)
klein.append wp = 1.5003 + 0.43886*x + 0.14667*x(-1) + 0.13040*a
klein.append @identity x = cn + inv + g
klein.append @identity p = x - tx - wp
klein.append @identity k = k(-1) + inv
klein.append @identity w = wp + wg
show klein
_menu 1001
_window
klein.addassign @stochastic
_window
_menu 1000
_window
