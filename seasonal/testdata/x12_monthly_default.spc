series{
	title = "X"
	start = 1985.3
	name = "X"
	file = "@TEMP@/QZX12TMP.DAT"
}

x11{
	sigmalim = (1.5,2.5)
	print = ( +ftestd8 +residualseasf +x11diag +qstat +specsa +specirr)
	savelog = (q,q2,fb1,fd8,msf)
}

