 &nlx11  ser='XY', begyr=1990, begob=01, lstyr=2000, lstob=01, reset='y',
         sspan='s', indec=3, fmt='(G32.20)', numtbl=1, prtout='s',
         addmul='a', outdec=3, &end
 &nlxop  td='a',  holday='n',  &end
 &nltbl  tbl(1)='d11', tblfmt='(G32.20)', overit='o'
         tbldec=3, drive='@TEMP@/', forcst='n'  &end
X-11.2 run for XY     with sliding spans
@TEMP@/QZX11TMP.DAT
@TEMP@/QZX11TMP.RES
 &nlx11  stop='y' &end
