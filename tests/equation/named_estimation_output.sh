#!/bin/sh
# named_estimation_output.sh: what a named estimation shows. EQUATION E1.LS opens no window of
# its own and prints nothing; the option P prints the estimation output; an equation whose window
# is open shows its new output there; in a program PON prints it as P does. Each printed table
# must equal the one the bare LS command prints for the same specification (its numbers are
# checked against the Longley data in estimation_output.sh). The date and time of the tables'
# header are written DATE and TIME. Usage: named_estimation_output.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
stamp='s|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|'

# Six observations of Y, X and Z.
cat > data.cmds <<'DATA'
create u 6
series x
x.fill 1, 2, 4, 3, 6, 5
series z
z.fill 2, 1, 2, 5, 3, 4
series y
y.fill 3, 4, 7, 8, 9, 12
DATA

# Runs data.cmds and the given lines; the output with its stamp replaced goes to $1.
run() {
    out="$1"
    shift
    { cat data.cmds; printf '%s\n' "$@"; } | "$zolvin" 2> err | sed "$stamp" > "$out"
    [ -s err ] && fail "$out: errors were reported: $(cat err)"
}

# The tables the bare command prints, each after the workfile's header.
run header
run bare_x 'ls y c x'
run bare_z 'ls y c z'
grep -q '^Dependent Variable: Y$' bare_x || fail "the bare command printed no table: $(cat bare_x)"
tail -n +3 bare_x > table_x
tail -n +3 bare_z > table_z

# 1. A named estimation prints nothing.
run named 'equation e1.ls y c x'
diff -u header named || fail "EQUATION E1.LS printed something"

# 2. With the option P it prints the output; the option is not kept with the equation, so
#    a later estimation of it prints nothing.
run printed 'equation e1.ls(p) y c x' 'equation e1.ls y c x'
diff -u bare_x printed || fail "EQUATION E1.LS(P) did not print the bare command's table"

# 3. E1.OUTPUT opens the window; a new estimation shows its output there.
run windowed 'equation e1.ls y c x' 'e1.output' 'equation e1.ls y c z'
cat header table_x table_z > expected
diff -u expected windowed || fail "the open window did not show the new output"

# 4. In a program, PON prints each estimation's output and POFF stops it.
{ cat data.cmds; printf 'pon\nequation e1.ls y c z\npoff\nequation e2.ls y c x\n'; } > prog.prg
"$zolvin" prog.prg 2> err | sed "$stamp" | grep -v '^[a-z]' > program
[ -s err ] && fail "the program reported errors: $(cat err)"
cat header table_z > expected
diff -u expected program || fail "PON did not print the program's estimation once"
exit $status
