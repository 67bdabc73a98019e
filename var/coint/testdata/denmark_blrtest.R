# denmark_blrtest.R: the free form of the homogeneous restriction beta(LRM) + beta(LRY) = 0 on
# the Danish money data (Johansen and Juselius 1990), made by urca's blrtest, the peer of the
# column-space check in coint_restrictions_test.cpp.
#
# Made with R 4.2.2 and urca 1.3.3 (Debian r-cran-urca). Rerun from this folder:
#     Rscript denmark_blrtest.R
# It reads denmark.csv (written by denmark_cajo.R), fits ca.jo with a constant restricted to the
# relation (ecdet = "const", the program's case B; K = 2, season = 4) on LRM, LRY, IBO, IDE, runs
# blrtest with the H of urca's own example (r = 1) and writes denmark_blrtest.csv: the 5 x 4 H
# that blrtest holds (its slot H), one row per element of the relation (LRM, LRY, IBO, IDE,
# constant), and denmark_blrtest.txt with the LR statistic and its p-value for reference.
suppressMessages(library(urca))

here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                          value = TRUE))))
setwd(here)

data <- read.csv("denmark.csv")
series <- data[, c("LRM", "LRY", "IBO", "IDE")]
fit <- ca.jo(series, ecdet = "const", type = "eigen", K = 2, spec = "longrun", season = 4)
H1 <- matrix(c(1, -1, 0, 0, 0,
               0, 0, 1, 0, 0,
               0, 0, 0, 1, 0,
               0, 0, 0, 0, 1), c(5, 4))
test <- blrtest(z = fit, H = H1, r = 1)
h <- test@H
colnames(h) <- paste0("H", seq_len(ncol(h)))
write.csv(data.frame(h), "denmark_blrtest.csv", row.names = FALSE)
cat(sprintf("# LR %.10g p-value %.10g\n", test@teststat, test@pval[1]),
    file = "denmark_blrtest.txt")
