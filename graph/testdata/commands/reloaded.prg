' reloaded: the styled graphs read back from the workfile and shown again
load styled
show g1
show g2
