series{
	title = "Gross  product "
	start = 1985.3
	modelspan = (1986.1,1990.12)
	name = "X"
	file = "@TEMP@/QZX12TMP.DAT"
}

transform{
	function=auto
}

x11regression{
	variables=(TD)
	aictest=(td )
}

regression{
	variables=(TD EASTER[8])
	aictest=(td )
}

arima{
	model=(0 1 1)(0 1 1)
}

estimate{ }

outlier{ }

check{ }

forecast{
	maxlead=12
	maxback=6
}

slidingspans{ }

x11{
	mode = add
	seasonalma = s3x9
	trendma = 13
	sigmalim = (1.8,2.8)
	type = trend
	x11easter = yes
	appendfcst = yes
	final = ao
	force = round
	print = ( +ftestd8 +residualseasf +x11diag +qstat +specsa +specirr)
	save = (D10 D11)
	savelog = (q,q2,fb1,fd8,msf)
}

