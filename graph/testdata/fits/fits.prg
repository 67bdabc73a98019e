' The scatters with fitted curves of the group views LINEFIT, NNFIT and KERFIT over R's cars data:
' a cubic, the LOESS fit with a bracket of spans, and the kernel fit with a bracket of bandwidths.
create u 50
read cars.csv 2
group g speed dist
g.linefit(xd=3)
g.nnfit(b=0.3, b, x)
g.kerfit(b)
