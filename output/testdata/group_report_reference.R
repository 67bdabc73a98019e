# group_report_reference.R: reference figures of the group report's conversions and
# transformations, from aggregate() and lag() on ts objects.
# Run: Rscript group_report_reference.R > group_report_reference.csv
x <- ts(c(100, 102, 101, 105, 107, 110, 109, 112, 115, 113, 118, 122),
        start = c(1990, 1), frequency = 4)
rows <- list()
add <- function(name, s) {
    s <- na.omit(s)
    t <- as.numeric(time(s))
    year <- floor(t + 1e-9)
    period <- round((t - year) * frequency(s)) + 1
    rows[[length(rows) + 1]] <<- data.frame(name = name, year = as.integer(year), period = as.integer(period),
                                            value = sprintf("%.10f", as.numeric(s)))
}
average <- aggregate(x, nfrequency = 1, FUN = mean)
add("annual_average", average)
add("annual_sum", aggregate(x, nfrequency = 1, FUN = sum))
add("annual_last", aggregate(x, nfrequency = 1, FUN = function(v) v[length(v)]))
add("annual_first", aggregate(x, nfrequency = 1, FUN = function(v) v[1]))
yoy <- 100 * (x / stats::lag(x, -4) - 1)
add("year_pct", yoy)
add("average_then_period_pct", 100 * (average / stats::lag(average, -1) - 1))
add("year_pct_then_average", aggregate(yoy, nfrequency = 1, FUN = mean))
add("period_pct_annual_rate", 100 * ((x / stats::lag(x, -1))^4 - 1))
add("period_pct", 100 * (x / stats::lag(x, -1) - 1))
add("period_dif", diff(x))
add("year_dif", diff(x, lag = 4))
add("average_then_year_dif", diff(average))
write.csv(do.call(rbind, rows), row.names = FALSE, quote = FALSE)
