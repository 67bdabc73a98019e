series{
	title = "Q"
	start = 1990.2
	period = 4
	name = "Q"
	file = "@TEMP@/QZX12TMP.DAT"
}

forecast{
	maxlead=0
}

x11{
	sigmalim = (1.5,2.5)
	print = ( +ftestd8 +residualseasf +x11diag +qstat +specsa +specirr)
	savelog = (q,q2,fb1,fd8,msf)
}

