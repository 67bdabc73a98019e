#!/bin/sh
# sheets_terminal.sh: AIR.X12 and AIR.TRAMOSEATS typed without options at the terminal, driven
# through tmux: the options sheets have no screen there and count as answered OK with the kept
# choices, so both runs go on with the defaults, no sheet is asked for and no error reported.
# The X-12 spec file is the default one (multiplicative X-11: no mode line, the sigma limits,
# print and savelog items), TRAMO's input the series block and the record's $INPUT line
# "mq=12,lam=-1,npred=8,inic=3,idif=3,iatip=0,ieast=0,itrad=0,seats=2"; TRAMO and SEATS both
# leave their listing. Expected texts written by hand. Skipped (status 77) without tmux.
# Usage: sheets_terminal.sh ZOLVIN X12_STANDIN TRAMO_STANDIN SEATS_STANDIN
# ctest arguments: zolvin x12_standin tramo_standin seats_standin
# ctest skip: 77
# ctest timeout: 120
zolvin="$1"
x12="$2"
tramo="$3"
seats="$4"
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/tmux_session.sh"

mkdir -p "$work/programs" "$work/temp"
cp "$x12" "$work/programs/x12a"
cp "$tramo" "$work/programs/tramo"
cp "$seats" "$work/programs/seats"
cp "$root/seasonal/testdata/air.csv" "$work/"
cd "$work" || exit 1

# TMPDIR puts the temporary folder (and so the exchange files) inside the scratch folder.
tmux_ new-session -d -s "$session" -x 100 -y 60 \
    "cd $work && env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state TMPDIR=$work/temp ZOLVIN_SEASONALPATH=$work/programs $zolvin"
wait_for '^>' || fail "no prompt"
for line in "create m 1949:01 1960:12" "read air.csv 1" "air.x12" "air.tramoseats"; do
    tmux_ send-keys -t "$session" "$line" Enter
    wait_for_prompt "$line" || fail "\"$line\" did not finish"
done
tmux_ send-keys -t "$session" "= 40+2" Enter
wait_for '^Scalar  = 42$' || fail "the commands did not finish"
screen | grep -Eiq 'error|not found|incomplete|options' && fail "an error or a sheet: $(screen)"

temp=$(find "$work/temp" -mindepth 1 -maxdepth 1 -type d -name 'zolvin-*' | head -1)
[ -n "$temp" ] || fail "no temporary folder under $work/temp"
spec=$(find "$temp" -maxdepth 1 -iname 'qzx12tmp.spc' | head -1)
[ -n "$spec" ] || fail "no X-12 spec file"
cat > expected.spc <<SPC
series{
	title = "AIR"
	start = 1949.1
	name = "AIR"
	file = "$temp/QZX12TMP.DAT"
}

x11{
	sigmalim = (1.5,2.5)
	print = ( +ftestd8 +residualseasf +x11diag +qstat +specsa +specirr)
	savelog = (q,q2,fb1,fd8,msf)
}

SPC
diff -u expected.spc "$spec" || fail "the X-12 spec file differs"

[ -f "$temp/tramo/serie" ] || fail "no TRAMO input file"
head -n 3 "$temp/tramo/serie" > serie.head
printf 'qztramo\n144 1949 1 12\n 112\n' | diff -u - serie.head || fail "TRAMO's series block differs"
tail -n 1 "$temp/tramo/serie" > serie.tail
echo '$INPUT mq=12,lam=-1,npred=8,inic=3,idif=3,iatip=0,ieast=0,itrad=0,seats=2,$' |
    diff -u - serie.tail || fail "TRAMO's \$INPUT line differs"
[ "$(wc -l < "$temp/tramo/serie")" -eq 147 ] || fail "TRAMO's input is not 147 lines"
[ -f "$temp/tramo/output/qztramo.out" ] || fail "TRAMO left no listing"
[ -f "$temp/seats/output/qztramo.out" ] || fail "SEATS left no listing"
exit $status
