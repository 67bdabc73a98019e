# statistics_by.R: writes statistics_by.out, the expected standard output of statistics_by.cmds,
# from R's figures on warpbreaks (stats/category/testdata/warpbreaks.csv: breaks, wool 1 = A,
# tension 1 = L, 2 = M, 3 = H, as R's datasets give them) set into the tables' layout, which is
# written out by hand below.
#
# Made with R 4.2.2 (base R only). Rerun from this folder: Rscript statistics_by.R
#
# Figures: tapply over the cells and margins; mean, median, sd, min, max, sum and length; the
# quartile of quantile(type = 9), which is Blom's p(n + 1/4) + 3/8; skewness
# (sum d^3/(n - 1))/s^3 and kurtosis (sum d^4/(n - 1))/s^4 with s = sd (divisor n - 1), no 3
# taken off. Numbers are written best fit in 9 characters: 7 significant digits for values from
# 1 on, 6 decimals below 1; counts as whole numbers.
w <- read.csv("../../stats/category/testdata/warpbreaks.csv")
x <- w$breaks

skew <- function(v) sum((v - mean(v))^3) / (length(v) - 1) / sd(v)^3
kurt <- function(v) sum((v - mean(v))^4) / (length(v) - 1) / sd(v)^4
blom <- function(v) quantile(v, 0.25, type = 9, names = FALSE)

fit9 <- function(v) {
    whole <- pmax(1, floor(log10(abs(v))) + 1)
    sprintf("%.*f", as.integer(7 - whole), v)
}
count <- function(v) sprintf("%d", as.integer(v))

# The value of f over the cell: wool and tension a level or "All".
cell <- function(f, wool, tension) {
    use <- rep(TRUE, length(x))
    if (wool != "All") use <- use & w$wool == as.integer(wool)
    if (tension != "All") use <- use & w$tension == as.integer(tension)
    f(x[use])
}

lines <- character()
put <- function(...) lines <<- c(lines, paste0(...))
# A row of the cross tables: two label fields of 11, then values right-aligned in 11.
row <- function(first, second, values) {
    put(sprintf("%-11s%-11s", first, second), paste(sprintf("%11s", values), collapse = ""))
}
rule <- function(width) put(strrep("=", width))
header <- function(width, by) {
    rule(width)
    put("Descriptive Statistics for BREAKS")
    put("Categorized by values of ", by)
    put("Date: DATE   Time: TIME")
    put("Sample: 1 54")
    put("Included observations: 54")
    rule(width)
}
# The labels of the list form, centred in fields of 9.
outer <- c("1" = "     1   ", "2" = "     2   ", "3" = "     3   ", "All" = "    All  ")
inner <- c("1" = "       1 ", "2" = "       2 ", "All" = "      All")

put(" Range:  1 54")
put(" Sample: 1 54")

# 1. breaks.statby(mean,med,std,skew,kurt,count,quant=0.25,q=b) wool tension
header(66, "WOOL and TENSION")
put(" Mean")
put(" Median")
put(" Quant.*")
put(" Std. Dev.")
put(" Skew.")
put(" Kurt.                                        TENSION")
put(" Obs.                           1          2          3        All")
stats <- list(list(mean, fit9), list(median, fit9), list(blom, fit9), list(sd, fit9),
              list(skew, fit9), list(kurt, fit9), list(length, count))
tensions <- c("1", "2", "3", "All")
for (wool in c("1", "2", "All")) {
    for (k in seq_along(stats)) {
        values <- sapply(tensions, function(t) stats[[k]][[2]](cell(stats[[k]][[1]], wool, t)))
        first <- if (wool == "2" && k == 1) "WOOL" else ""
        row(first, if (k == 1) wool else "", values)
    }
    if (wool != "All") put("")
}
rule(66)
put("*Quantiles computed for p=0.25, using the Blom definition.")
put("")
rule(66)

# 2 and 4. breaks.statby(list,sp) tension; the frozen default table of tension shown again.
byTension <- function() {
    header(41, "TENSION")
    put("  TENSION         Mean  Std. Dev.    Obs.")
    for (t in tensions)
        put(outer[[t]], sprintf("%13s", fit9(cell(mean, "All", t))),
            sprintf("%11s", fit9(cell(sd, "All", t))), sprintf("%8s", count(cell(length, "All", t))))
    rule(41)
    put("")
    rule(41)
}
byTension()

# 3. breaks.statby(list,sp,nostd) wool tension: tension outer, wool inner, each label once.
header(41, "WOOL and TENSION")
put("  TENSION     WOOL           Mean    Obs.")
for (t in tensions)
    for (wool in c("1", "2", "All"))
        put(if (wool == "1") outer[[t]] else strrep(" ", 9), inner[[wool]],
            sprintf("%15s", fit9(cell(mean, wool, t))), sprintf("%8s", count(cell(length, wool, t))))
rule(41)
put("")
rule(41)

byTension()

# 5. breaks.statby(nor,noc,nom,max,min,sum,na) wool tension: the inner cells only.
header(55, "WOOL and TENSION")
put(" Mean")
put(" Max")
put(" Min.")
put(" Sum.")
put(" Std. Dev.")
put(" NAs                                 TENSION")
put(" Obs.                           1          2          3")
nas <- function(v) sum(is.na(v))
stats <- list(list(mean, fit9), list(max, fit9), list(min, fit9), list(sum, fit9),
              list(sd, fit9), list(nas, count), list(length, count))
for (wool in c("1", "2")) {
    for (k in seq_along(stats)) {
        values <- sapply(c("1", "2", "3"),
                         function(t) stats[[k]][[2]](cell(stats[[k]][[1]], wool, t)))
        first <- if (wool == "1" && k == 5) "WOOL" else ""
        row(first, if (k == 1) wool else "", values)
    }
    if (wool == "1") put("")
}
rule(55)
put("")
rule(55)

writeLines(lines, "statistics_by.out")
