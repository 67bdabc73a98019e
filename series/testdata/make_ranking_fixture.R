# make_ranking_fixture.R: writes ranking_cases.csv, R's ranks, group numbers, quantile groups,
# distinct values, plotting positions, theoretical and sample quantiles and sorts of series
# over a sample.
#
# Every case is a series of 20 observations (some NA, many ties), a sample given as one include
# flag per observation, and a second series used as a sort key. The operations see the sample's
# observations where the series is not NA (the sorts: all the sample's observations). Case 0 is
# worked by hand in the C++ test as well; cases 1 to 7 are drawn; case 8 holds one value 20
# times and case 9 a single valid observation.
#
# R's functions, per row kind:
# - rank: rank(x, ties.method = "average", "min", "max", "first"; descending rank(-x) with
#   "last" in place of "first"), and the count of distinct values length(unique(x));
# - dense: match(x, sort(unique(x))) (of -x descending);
# - groups with k groups: ceiling(k r / n) of the ranks r of a ties method over the n values,
#   and min(k, the largest group);
# - distinct: sort(unique(x)) (decreasing = TRUE descending);
# - positions: one per distinct value in sorted order, at the highest rank r of its ties
#   (rank(ties.method = "max")): rule 0 ppoints(n, 1/2), 1 r / n, 2 ppoints(n, 0),
#   3 ppoints(n, 3/8), 4 ppoints(n, 1/3), each (r - a) / (n + 1 - 2 a);
# - theoretical: the quantile function at each position: 0 qnorm (NA at p = 1), 1 qunif, 2 qexp,
#   3 the smallest extreme value log(-log(1 - p)), 4 qlogis; a distribution infinite at p = 1 is
#   left out (the program raises its error there);
# - empirical: quantile(x, p, type = 4, 5, 6, 8, 9) at the m plotting positions of the type,
#   p_i = (i - c) / (m + a) with (c, a) = (0, 0), (1/2, 0), (0, 1), (1/3, 1/3), (3/8, 1/4);
#   descending -quantile(-x, ...); NA for every p when the sample holds no value;
# - sort: the sample's observations take sort(x, na.last = FALSE) ascending and its reverse
#   descending; reorder: x[order(key, na.last = FALSE)] (a stable order: equal keys in
#   observation order) ascending and the reverse of that order descending.
#
# Rows (NA written "NA", an observation the operation leaves alone "-"):
#   data,case,v1..v20           the series
#   key,case,v1..v20            the sort key
#   sample,case,f1..f20         include flags
#   rank,case,method,desc,count,r1..r20
#   dense,case,desc,count,r1..r20
#   groups,case,method,desc,k,result,g1..g20
#   distinct,case,desc,values...
#   positions,case,rule,desc,values...
#   theoretical,case,rule,distribution,desc,values...
#   empirical,case,type,desc,m,values...
#   sort,case,desc,v1..v20
#   reorder,case,desc,v1..v20
# Made with R 4.2.2 (Debian r-base-core).
# Run from this folder: Rscript make_ranking_fixture.R
N <- 20
number <- function(v)
    ifelse(is.na(v), "NA", ifelse(v == round(v), sprintf("%.0f", v), sprintf("%.17g", v)))
PPOINTS_A <- c(0.5, NA, 0, 3 / 8, 1 / 3) # rule 1 is r / n
TYPE_CA <- list("4" = c(0, 0), "5" = c(0.5, 0), "6" = c(0, 1), "8" = c(1 / 3, 1 / 3),
                "9" = c(3 / 8, 1 / 4))
QUANTILE <- list(function(p) ifelse(p < 1, qnorm(p), NA), function(p) qunif(p),
                 function(p) qexp(p), function(p) log(-log1p(-p)), function(p) qlogis(p))

cases <- list(list(
    data = c(3, NA, 1, 3, 2, NA, 5, 3, 1, 4, 2, 7, NA, 3, 6, 1, 9, 3, 8, 2),
    key = c(5, 1, 5, NA, 2, 2, 9, 0, 5, 3, NA, 1, 4, 4, 8, 6, 7, 0, 3, 2),
    flags = c(0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0)))
set.seed(166)
for (draw in 1:7) {
    spread <- sample(c(3, 6, 40), 1)
    data <- sample(-spread:spread, N, replace = TRUE) / 4
    data[runif(N) < 0.15] <- NA
    key <- sample(0:5, N, replace = TRUE)
    key[runif(N) < 0.1] <- NA
    cases[[length(cases) + 1]] <- list(data = data, key = key, flags = as.integer(runif(N) < 0.85))
}
cases[[length(cases) + 1]] <- list(data = rep(2, N), key = rep(1, N), flags = rep(1, N))
cases[[length(cases) + 1]] <- list(data = c(rep(NA, 5), 5.5, rep(NA, 14)), key = rep(0, N),
                                   flags = rep(1, N))

lines <- character()
row <- function(...) lines <<- c(lines, paste(c(...), collapse = ","))
for (case in seq_along(cases) - 1) {
    data <- cases[[case + 1]]$data
    key <- cases[[case + 1]]$key
    flags <- cases[[case + 1]]$flags
    row("data", case, number(data))
    row("key", case, number(key))
    row("sample", case, flags)
    valid <- which(flags == 1 & !is.na(data))
    n <- length(valid)
    for (desc in 0:1) {
        sign <- if (desc == 1) -1 else 1
        x <- sign * data[valid]
        methods <- c("average", "min", "max", if (desc == 0) "first" else "last")
        for (method in methods) {
            ranks <- rep("-", N)
            r <- rank(x, ties.method = method)
            ranks[valid] <- number(r)
            row("rank", case, method, desc, length(unique(x)), ranks)
            for (k in c(1, 3, 4, 10)) {
                groups <- rep("-", N)
                g <- ceiling(k * r / n)
                groups[valid] <- number(g)
                row("groups", case, method, desc, k, min(k, max(c(g, 0))), groups)
            }
        }
        dense <- rep("-", N)
        dense[valid] <- number(match(x, sort(unique(x))))
        row("dense", case, desc, length(unique(x)), dense)
        distinct <- sort(unique(x))
        row("distinct", case, desc, number(sign * distinct))
        top <- rank(x, ties.method = "max")[match(distinct, x)] # the highest rank of each value
        for (rule in 0:4) {
            a <- PPOINTS_A[rule + 1]
            p <- if (is.na(a)) top / n else ppoints(max(n, 1), a)[top]
            row("positions", case, rule, desc, number(p))
            for (distribution in 0:4) {
                q <- QUANTILE[[distribution + 1]](p)
                if (distribution != 0 && any(!is.finite(q))) next
                row("theoretical", case, rule, distribution, desc, number(q))
            }
        }
        for (type in c(4, 5, 6, 8, 9)) {
            ca <- TYPE_CA[[as.character(type)]]
            for (m in sort(unique(c(1, 3, 7, max(n, 1), 12)))) {
                p <- (1:m - ca[1]) / (m + ca[2])
                q <- if (n == 0) rep(NA, m) else sign * quantile(x, p, type = type, names = FALSE)
                row("empirical", case, type, desc, m, number(q))
            }
        }
        inside <- which(flags == 1)
        sorted <- data
        order_values <- sort(data[inside], na.last = FALSE)
        sorted[inside] <- if (desc == 1) rev(order_values) else order_values
        row("sort", case, desc, number(sorted))
        reordered <- data
        by_key <- inside[order(key[inside], na.last = FALSE)]
        reordered[inside] <- data[if (desc == 1) rev(by_key) else by_key]
        row("reorder", case, desc, number(reordered))
    }
}
writeLines(lines, "ranking_cases.csv")
