'! SOLVE on Klein's model I (the 2SLS estimates to five digits with the four identities, as in
'! solve.prg): SOLVE KLEIN equals the model's own SOLVE procedure exactly over the solution
'! sample (the differences 0); the model stored as its own file by STORE(I) and deleted with
'! its solutions is fetched from KLEIN.dbl by SOLVE and solved again. Figures: R 4.2.2 solving
'! each period's linear system (model/testdata/klein_solve.R, its output klein_solve.csv:
'! CN 69.7775757311677 and K 208.364081391669 in 1941 on the dynamic solution), compared to
'! eight decimals (the mask cuts longer numbers). A series name is refused (72), and a model
'! with no file ends the run with the file error naming the path SOLVE looked for (a short
'! name, so that the message's path, with the random letters of the test's folder, never
'! reaches the width at which error texts are broken into lines).
'! fixture: model/testdata/klein.csv
'! mask: s/\([0-9]\.[0-9]\{8\}\)[0-9]*/\1/g
'! args: --max-errors 5
'! status: nonzero
'! creates: KLEIN.dbl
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
klein.solve(c=1e-12, g=n)
series cn_a = cn_0
series k_a = k_0
solve(c=1e-12, g=n) klein
smpl 1921 1941
= @max(@abs(cn_0 - cn_a))
= @max(@abs(k_0 - k_a))
smpl @all
store(i) klein
delete klein cn_0 inv_0 wp_0 x_0 p_0 k_0 w_0
solve(c=1e-12, g=n) Klein
=@elem(cn_0, "1941")
=@elem(k_0, "1941")
series m1
solve m1
solve(d=s) no
