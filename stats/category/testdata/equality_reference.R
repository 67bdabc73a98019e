# equality_reference.R: R's figures for the equality tests by classification and between series
# and for the simple hypothesis tests, on warpbreaks (breaks by tension and by wool), ToothGrowth
# (the OJ and VC lengths; len against a mean, a variance and a median) and two small samples.
# Writes equality_reference.csv (case,name,value); the tests read it.
#
# Peers: anova(lm()), t.test, kruskal.test, bartlett.test, car::leveneTest (center = mean is
# Levene, center = median Brown-Forsythe), var.test, wilcox.test (normal form with the continuity
# correction; its z is qnorm of half its p-value), chisq.test of the groups by "above the overall
# median", binom.test and prop.test (the sign test; prop.test's continuity-corrected X^2 is the
# square of the sign z).
# Hand computations from the textbook definitions, in R where R has no function of its own:
#  - Kruskal-Wallis and the rank-sum z without the tie adjustment: kruskal.test's H times
#    1 - sum(t^3 - t) / (N^3 - N), and the rank-sum variance ab (N + 1) / 12 (Conover,
#    Practical Nonparametric Statistics, 3rd ed., 5.1 and 5.2);
#  - the median chi-square with the continuity correction (|O - E| - 0.5)^2 / E on every cell
#    (chisq.test applies Yates' correction to 2 x 2 tables only, clamped at |O - E|);
#  - van der Waerden's normal-scores statistic, sum n_g Abar_g^2 / s^2 with A = qnorm(R / (N + 1))
#    and s^2 the N - 1 variance of the scores, and its one-sample form with the signed scores
#    qnorm(1/2 + R / (2 (N + 1))) (Conover 5.2 and 5.7);
#  - Siegel-Tukey: the Siegel-Tukey ranks (lowest 1, the two highest 2 and 3, the next two lowest
#    4 and 5, ..., averaged over tied values) in the rank-sum z with the tie adjustment of the
#    values' ties (Siegel and Tukey, JASA 1960). wilcox.test on those ranks differs: it ranks the
#    averaged ranks again and takes its tie sum from them;
#  - the one-sample variance ratio (n - 1) s^2 / sigma0^2 with the smaller tail of pchisq.
# Made with R 4.2.2 and car 3.1.1 (Debian r-base-core, r-cran-car).
# Run from this folder: Rscript equality_reference.R
suppressMessages(library(car))
out <- data.frame(case = character(), name = character(), value = numeric())
put <- function(case, name, value) out[nrow(out) + 1, ] <<- list(case, name, value)

z_of <- function(p) qnorm(p / 2, lower.tail = FALSE)
tie_sum <- function(x) { t <- table(x); sum(t^3 - t) }

siegel_tukey_ranks <- function(x) {
    n <- length(x)
    places <- 1L # the sorted places in the order of their Siegel-Tukey ranks
    lo <- 2L; hi <- n; high <- TRUE
    while (lo <= hi) {
        if (high) { add <- c(hi, hi - 1L); add <- add[add >= lo]; hi <- hi - 2L }
        else { add <- c(lo, lo + 1L); add <- add[add <= hi]; lo <- lo + 2L }
        places <- c(places, add)
        high <- !high
    }
    by_place <- numeric(n)
    by_place[places] <- seq_along(places)
    r <- numeric(n)
    r[order(x)] <- by_place
    ave(r, x) # averaged over tied values
}

rank_sum_z <- function(ranks, a, b, ties) {
    n <- a + b
    ua <- a * b + a * (a + 1) / 2 - sum(ranks[1:a])
    ub <- a * b + b * (b + 1) / 2 - sum(ranks[(a + 1):n])
    v <- a * b * (n + 1) / 12 - a * b * ties / (12 * n * (n - 1))
    (abs(min(ua, ub) - a * b / 2) - 0.5) / sqrt(v)
}

equality <- function(case, y, g) {
    g <- factor(g)
    k <- nlevels(g)
    n <- length(y)
    fit <- anova(lm(y ~ g))
    put(case, "anova_f", fit[1, "F value"]); put(case, "anova_f_p", fit[1, "Pr(>F)"])
    put(case, "between_ss", fit[1, "Sum Sq"]); put(case, "between_ms", fit[1, "Mean Sq"])
    put(case, "within_ss", fit[2, "Sum Sq"]); put(case, "within_ms", fit[2, "Mean Sq"])
    kw <- kruskal.test(y, g)
    put(case, "kw_adj", kw$statistic); put(case, "kw_adj_p", kw$p.value)
    h <- kw$statistic * (1 - tie_sum(y) / (n^3 - n))
    put(case, "kw", h); put(case, "kw_p", pchisq(h, k - 1, lower.tail = FALSE))
    counts <- table(g, y > median(y))
    med <- chisq.test(counts, correct = FALSE)
    put(case, "median_chisq", med$statistic); put(case, "median_chisq_p", med$p.value)
    adj <- sum((abs(counts - med$expected) - 0.5)^2 / med$expected)
    put(case, "median_chisq_adj", adj)
    put(case, "median_chisq_adj_p", pchisq(adj, k - 1, lower.tail = FALSE))
    put(case, "median", median(y)); put(case, "above_median", sum(y > median(y)))
    scores <- qnorm(rank(y) / (n + 1))
    vdw <- sum(tapply(scores, g, length) * tapply(scores, g, mean)^2) / var(scores)
    put(case, "vdw", vdw); put(case, "vdw_p", pchisq(vdw, k - 1, lower.tail = FALSE))
    bt <- bartlett.test(y, g)
    put(case, "bartlett", bt$statistic); put(case, "bartlett_p", bt$p.value)
    put(case, "pooled_sd", sqrt(fit[2, "Mean Sq"]))
    for (centre in c("mean", "median")) {
        lt <- leveneTest(y, g, center = centre)
        name <- if (centre == "mean") "levene" else "brown_forsythe"
        put(case, name, lt[1, "F value"]); put(case, paste0(name, "_p"), lt[1, "Pr(>F)"])
    }
    if (k == 2) {
        ya <- y[g == levels(g)[1]]; yb <- y[g == levels(g)[2]]
        tt <- t.test(ya, yb, var.equal = TRUE)
        put(case, "t", tt$statistic); put(case, "t_p", tt$p.value)
        wt <- wilcox.test(ya, yb, exact = FALSE, correct = TRUE)
        put(case, "rank_sum_z_adj", z_of(wt$p.value)); put(case, "rank_sum_z_adj_p", wt$p.value)
        a <- length(ya); b <- length(yb)
        ordered <- c(ya, yb)
        z <- rank_sum_z(rank(ordered), a, b, 0)
        put(case, "rank_sum_z", z); put(case, "rank_sum_z_p", 2 * pnorm(-z))
        vt <- var.test(ya, yb)
        f <- max(vt$statistic, 1 / vt$statistic) # the larger variance over the smaller
        put(case, "variance_f", f); put(case, "variance_f_p", vt$p.value)
        z <- rank_sum_z(siegel_tukey_ranks(ordered), a, b, tie_sum(ordered))
        put(case, "siegel_tukey", z); put(case, "siegel_tukey_p", 2 * pnorm(-z))
    }
}

one_sample <- function(case, x, mu, variance, m) {
    n <- length(x)
    if (!is.na(mu)) {
        tt <- t.test(x, mu = mu)
        put(case, "t", tt$statistic); put(case, "t_p", tt$p.value)
    }
    if (!is.na(variance)) {
        ratio <- (n - 1) * var(x) / variance
        put(case, "variance_ratio", ratio)
        put(case, "variance_ratio_p",
            min(pchisq(ratio, n - 1), pchisq(ratio, n - 1, lower.tail = FALSE)))
    }
    d <- x[x != m] - m
    big_n <- length(d)
    above <- sum(d > 0)
    put(case, "n_above", above); put(case, "n_below", big_n - above)
    put(case, "sign_m", max(above, big_n - above))
    put(case, "sign_exact_p", binom.test(above, big_n)$p.value)
    pt <- suppressWarnings(prop.test(above, big_n, correct = TRUE))
    put(case, "sign_z", sqrt(pt$statistic)); put(case, "sign_z_p", pt$p.value)
    wt <- suppressWarnings(wilcox.test(x, mu = m, exact = FALSE, correct = TRUE))
    put(case, "wilcoxon_z", z_of(wt$p.value)); put(case, "wilcoxon_z_p", wt$p.value)
    r <- rank(abs(d))
    put(case, "mean_rank_above", mean(r[d > 0])); put(case, "mean_rank_below", mean(r[d < 0]))
    scores <- sign(d) * qnorm(0.5 + r / (2 * (n + 1)))
    z <- sum(scores) / sqrt(sum(scores^2))
    put(case, "vdw_z", z); put(case, "vdw_z_p", 2 * pnorm(-abs(z)))
}

w <- read.csv("warpbreaks.csv")
equality("breaks_by_tension", w$breaks, w$tension)
equality("breaks_by_wool", w$breaks, w$wool)
wide <- read.csv("toothgrowth_wide.csv")
equality("oj_vc", c(wide$oj, wide$vc), rep(1:2, each = nrow(wide)))
one_sample("len", read.csv("toothgrowth.csv")$len, 18, 50, 20)
one_sample("one_to_five", 1:5, NA, NA, 0)
# Two groups with variances 4 and 1: twice the upper tail of F(2, 3) at 4.
put("small_groups", "variance_f_p", 2 * pf(4, 2, 3, lower.tail = FALSE))
write.csv(transform(out, value = sprintf("%.17g", value)), "equality_reference.csv",
          row.names = FALSE, quote = FALSE)
