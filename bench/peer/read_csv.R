#!/usr/bin/Rscript
# read_csv.R: the peer of read_csv_bench.cpp: data.table::fread (threaded) of a CSV file of a
# names line and 1,000,000 rows x 10 columns of normal draws written to two decimals (about
# 64 MB), the shape the benchmark reads; wall time, median of several runs after one warm-up
# read. Not part of the build or the tests; run by hand on the machine of the benchmark:
#     Rscript bench/peer/read_csv.R
suppressPackageStartupMessages(library(data.table))

rows <- 1000000
columns <- 10
runs <- 7

path <- file.path(tempdir(), "data1000000.csv")
set.seed(2026)
values <- matrix(rnorm(rows * columns), ncol = columns)
table <- as.data.table(values)
setnames(table, paste0("X", 0:(columns - 1)))
fwrite(table[, lapply(.SD, function(column) sprintf("%.2f", column))], path, quote = FALSE)

invisible(fread(path)) # the file in the page cache, as the benchmark's repetitions find it
seconds <- numeric(runs)
for (run in seq_len(runs)) {
    start <- proc.time()[["elapsed"]]
    read <- fread(path)
    seconds[run] <- proc.time()[["elapsed"]] - start
}
stopifnot(nrow(read) == rows, ncol(read) == columns)
cat(sprintf("data.table %s, %d threads: fread %.3f s (median of %d), %.3f s fastest\n",
            as.character(packageVersion("data.table")), getDTthreads(), median(seconds), runs,
            min(seconds)))
unlink(path)
