 &nlx11q  ser='GAS', begyr=60, begob=2, lstyr=86, lstob=4, reset='y',
         sspan='n', indec=3, fmt='(G32.20)', numtbl=2, prtout='s',
         addmul='m', outdec=3, &end
 &nltblq  tbl(1)='d10', tbl(2)='d11', tblfmt='(G32.20)', overit='o'
         tbldec=3, drive='@TEMP@/', forcst='y'  &end
X-11.2 run for GAS   
@TEMP@/QZX11TMP.DAT
@TEMP@/QZX11TMP.RES
 &nlx11q  stop='y' &end
