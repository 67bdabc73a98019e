# testby.R: the peer of testby_bench (Y.TESTBY(MED) K over 1,000,000 observations and a
# classifier of 50 values): Kruskal-Wallis, the median chi-square and the one-way test of the van
# der Waerden normal scores on the same values.
# Run: Rscript testby.R (Debian's r-base-core); the median and the best processor time
# of 5 runs (bench/peer/pairs.py runs the pair beside the benchmark).
n <- 1000000
t <- 0:(n - 1)
c <- factor((t * 7919) %% 50)
y <- ((t * 104729) %% 100003) / 7
# The shared timing functions, from this script's folder.
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "timing.R"))
cat("R:", best(function() {
    kw <- kruskal.test(y, c)
    med <- chisq.test(table(c, y > median(y)), correct = FALSE)
    scores <- qnorm(rank(y) / (n + 1))
    vdw <- sum(tapply(scores, c, function(s) length(s) * mean(s)^2)) / var(scores)
    list(kw, med, vdw)
}), "\n")
