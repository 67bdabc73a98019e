'! args: --max-errors 10
'! status: 1
' output_name_too_long: the matrix names of KDENSITY(O=) and CDFPLOT(O=) are checked before
' anything is computed: a name of 40 characters is refused with error 17 and no matrix is made,
' neither under the name nor under its first 24 characters (as UROOT(SAVE=) refuses it)
' group: stats
create u 20
series x = @trend
' 1. lines 8 and 9: refused
x.kdensity(o=ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN)
x.cdfplot(o=ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN)
= @isobject("ABCDEFGHIJKLMNOPQRSTUVWX")
= @isobject("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN")
