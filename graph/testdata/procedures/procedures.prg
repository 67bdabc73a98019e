' The graphs of views below the graph layer: the Hodrick-Prescott trend with its series, kernel
' densities of one bandwidth and of a bracket, and impulse responses and a decomposition of a VAR.
create a 1871 1970
read nile.csv 2
show flow.hpf(1600) tr
flow.kdensity(k=e, b=60, 101, o=d1)
flow.kdensity(k=n, b=60, b)
create u 62
read var_estimation_fixture.csv 3
var v1.ls 1 2 y1 y2 y3
v1.impulse(10, m, se=a) y1 y2 @ y1 y2
v1.impulse(10, g) y1 y2 y3 @ y1 y2 y3
v1.decomp(10, m) y1
