' nile_metafiles: the Nile line graph G1 at 4 x 3 inches written as a placeable Windows metafile
' and as an enhanced metafile
create a 1871 1970
read(d=c) nile.csv year nile
graph g1.line nile
g1.options size(4,3)
g1.metafile(o) plot
g1.metafile plot
