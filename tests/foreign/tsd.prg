' tsd: TSD files through the program: TSDSAVE of a quarterly workfile, TSDLOAD of the file,
' TSDSTORE of one series and TSDFETCH of it into a monthly workfile
' group: foreign (tests/foreign/tsd_files.sh runs the same program and compares the files it
' writes with tsd_out.tsd and tsd_two.tsd, which foreign/tsd/testdata/make_tsd_fixtures.py lays
' out from the format's table)
'! creates: out.tsd two.tsd
' 1. X = 1 .. 8 but NA in 1990:3; ONE = 2.5 in 1991:2 alone; Y = 0, 0.5, ..., 3.5
CREATE Q 1990:1 1991:4
GENR X = @TREND + 1
SMPL 1990:3 1990:3
GENR X = NA
SMPL @ALL
GENR ONE = NA
SMPL 1991:2 1991:2
GENR ONE = 2.5
SMPL @ALL
GENR Y = @TREND / 2
' 2. saved and loaded back: a new workfile over 1990:1 1991:4, X with its NA, ONE one value
TSDSAVE out
TSDLOAD out
SHOW X
SHOW ONE
' 3. X stored alone, then fetched into a monthly workfile: each quarter's value in its three
' months (the default conversion), NA for 1990:3's months
TSDSTORE(F=two) X
CREATE M 1990:1 1990:12
TSDFETCH two
SHOW X
