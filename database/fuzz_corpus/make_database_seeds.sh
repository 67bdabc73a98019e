#!/bin/sh
# make_database_seeds.sh: writes the database fuzz target's seeds of every object kind with the
# program itself and Debian's python3: a database of series, a group, a matrix, a scalar, a
# table and a graph; one of the equations of every estimator (least squares, two-stage, nonlinear,
# ARMA, PDL, ARCH, binary, ordered, censored and count); one of a VAR and of a VAR whose
# regressor-name text has an unbalanced parenthesis; and that damaged VAR's image alone; one of
# a state space and its image alone. Each
# seed is the mode byte (0 a database file, 1 one record's image) and the bytes.
# Usage: make_database_seeds.sh ZOLVIN (writes into database_file_fuzz/ beside this script)
set -eu
zolvin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
seeds=$(cd "$(dirname "$0")" && pwd)/database_file_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat > make.prg <<'PRG'
create a 1961 2000
series tt = @trend(1960)
series x = tt/10 + @sin(tt)
series z = @cos(2*tt)
series y = 1 + 0.5*x + 0.3*@sin(tt^2)
series v = 0.3*@sin(tt^2) + 0.1*z
series yb = v > 0
series yo = (v > -0.15) + (v > 0.15)
series yc = (y - 1.8)*(y > 1.8)
series yn = @round(@abs(3*(y - 1)))
group g x y z
matrix(2,3) m = 1.5
scalar s = 2.5
table(2,2) tb
tb(1,1) = "a"
tb(2,2) = 3
graph gr.line x y
dbcreate kinds.zdb
store(d=kinds.zdb) x y g m s tb gr
close kinds
equation e1.ls y c x
equation e2.tsls y c x @ c z
equation e3.ls y = c(1) + c(2)*x
equation e4.ls y c x ar(1)
equation e5.ls y c pdl(x,4,2)
equation e6.arch y c x
equation e7.binary yb c x z
equation e8.ordered yo x z
equation e9.censored yc c x z
equation e10.count yn c x
dbcreate equations.zdb
store(d=equations.zdb) e*
close equations
var v1.ls 1 2 y x @ c z
dbcreate var.zdb
store(d=var.zdb) v1
close var
sspace ss1
ss1.append @signal y = sv1 + [var = exp(c(1))]
ss1.append @state sv1 = sv1(-1) + [var = exp(c(2))]
dbcreate statespace.zdb
store(d=statespace.zdb) ss1
close statespace
store(i) ss1
PRG
"$zolvin" make.prg > make.out 2>&1 || { cat make.out; exit 1; }
cp var.zdb unbalanced.zdb
# The regressor names text "Y(-1) Y(-2) X(-1) X(-2) C Z" made "Y((-1 Y(-2) ...", of the same
# length: an opening parenthesis without its close.
/usr/bin/python3 - <<'PY'
import sqlite3
db = sqlite3.connect("unbalanced.zdb")
image = db.execute("SELECT image FROM records WHERE name = 'V1'").fetchone()[0]
assert image.count(b"Y(-1) Y(-2)") == 1, image.count(b"Y(-1) Y(-2)")
image = image.replace(b"Y(-1) Y(-2)", b"Y((-1 Y(-2)")
db.execute("UPDATE records SET image = ? WHERE name = 'V1'", (image,))
db.commit()
db.close()
open("image.bin", "wb").write(image)
PY
for name in kinds equations var unbalanced statespace; do
    { printf '\000'; cat "$name.zdb"; } > "$seeds/database_$name"
done
{ printf '\001'; cat image.bin; } > "$seeds/record_var_unbalanced"
{ printf '\001'; cat SS1.dbp; } > "$seeds/record_statespace"
