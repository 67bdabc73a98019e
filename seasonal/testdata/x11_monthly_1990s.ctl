 &nlx11  ser='AIRLIN', begyr=90, begob=01, lstyr=99, lstob=12, reset='y',
         sspan='n', indec=3, fmt='(G32.20)', numtbl=2, prtout='s',
         addmul='m', outdec=3, &end
 &nlxop  td='n',  holday='n',  &end
 &nltbl  tbl(1)='d10', tbl(2)='d11', tblfmt='(G32.20)', overit='o'
         tbldec=3, drive='@TEMP@/', forcst='y'  &end
X-11.2 run for AIRLIN
@TEMP@/QZX11TMP.DAT
@TEMP@/QZX11TMP.RES
 &nlx11  stop='y' &end
