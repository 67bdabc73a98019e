#!/bin/sh
# read_r_csv.sh: READ of a text file as R's write.csv writes it: a names line of quoted names
# whose first field is empty (the row names' column), quoted row names, factors as quoted texts,
# NA for a missing number. The fixture cps1985.csv is a 16-row slice written by hand in that
# layout, as the R line write.csv(CPS1985, "cps1985.csv") writes it; its values are made up, and
# the gender column stands between two numeric columns so that a value moved to another series
# shows. Read with and without DROPSTRINGS, every number must land in the same series at the
# same observation, the last row included; each factor column becomes an all-NA series, which
# the status line names. Usage: read_r_csv.sh ZOLVIN
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../sandbox.sh"
cp "$here/cps1985.csv" .

columns="VAR01 WAGE EDUCATION GENDER EXPERIENCE AGE ETHNICITY REGION OCCUPATION SECTOR UNION MARRIED"
# By hand from cps1985.csv: the row names (the empty name gives VAR01), the numbers of each row
# as they stand, NA for every factor and for the NA of row 16.
{
    echo "VAR01,WAGE,EDUCATION,GENDER,EXPERIENCE,AGE,ETHNICITY,REGION,OCCUPATION,SECTOR,UNION,MARRIED"
    while read -r row wage education experience age; do
        echo "$row,$wage,$education,NA,$experience,$age,NA,NA,NA,NA,NA,NA"
    done <<'ROWS'
1 5.1 8 21 35
2 4.95 9 42 57
3 6.67 12 1 19
4 4 12 4 22
5 7.5 12 17 35
6 13.07 13 9 28
7 4.45 10 27 43
8 19.47 12 9 27
9 13.28 16 11 33
10 8.75 12 9 27
11 11.35 12 17 35
12 11.5 12 19 37
13 6.5 8 27 41
14 6.25 9 30 45
15 19.98 9 29 44
16 7.3 12 37 NA
ROWS
} > expected.csv

for option in "" "(dropstrings)"; do
    printf 'CREATE U 16\nREAD%s cps1985.csv 12\nWRITE(D=C) out.csv %s\n' "$option" "$columns" \
        > read.prg
    "$zolvin" < read.prg > read.out 2> read.err
    rc=$?
    [ "$rc" -eq 0 ] || fail "READ$option: exit status $rc: $(cat read.err)"
    diff -u expected.csv out.csv || fail "READ$option: the series differ from the file"
    grep -qx "No number in the file for GENDER ETHNICITY REGION OCCUPATION SECTOR UNION MARRIED: all NA" \
        read.err || fail "READ$option: no status naming the all-NA series: $(cat read.err)"
done
exit $status
