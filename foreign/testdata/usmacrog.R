# usmacrog.R: writes usmacrog.csv, AER's USMacroG (US macroeconomic series, quarterly
# 1950:1-2000:4, 204 rows of 12 series) as R's write.csv writes a data frame: a names line whose
# first field is empty, the row numbers in the first column. tests/foreign/read_notes.sh reads it
# into a workfile four years shorter than the file.
#
# Made with R 4.2.2 and AER 1.2-10 (Debian's r-base-core, r-cran-aer). Rerun from this folder:
# Rscript usmacrog.R
suppressPackageStartupMessages(library(AER))
data("USMacroG", package = "AER")
write.csv(as.data.frame(USMacroG), "usmacrog.csv")
