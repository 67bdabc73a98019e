# make_seasonal_graph_reference.R: the tables of the seasonal graph tests, built from R's
# AirPassengers (monthly) and UKgas (quarterly) by cycle() and tapply().
#   Rscript seasonal/testdata/make_seasonal_graph_reference.R
# writes seasonal/testdata/seasonal_graph_reference.txt, one line per table: its name, then its
# values (NA for a missing cell).
#   air_blocks_values, air_blocks_means: the subseries form of AirPassengers over 1949:04-1954:12,
#     12 blocks of 6 years (1949-1954), each but the last followed by one NA row (83 rows);
#   air_lines: the lines form of the same window, by period (column), year (row);
#   gas_blocks_values, gas_blocks_means, gas_lines: the same for UKgas over 1961Q2-1965Q1 with
#     the value of 1963Q3 missing (its block cell NA, left out of the third quarter's mean).
here <- "seasonal/testdata"
out <- file(file.path(here, "seasonal_graph_reference.txt"), "w")
put <- function(name, values)
    writeLines(paste(name, paste(ifelse(is.na(values), "NA", sprintf("%.17g", values)),
                                 collapse = " ")), out)
tables <- function(prefix, x) {
    s <- frequency(x)
    years <- floor(time(x) + 1e-9)
    first <- min(years)
    y <- max(years) - first + 1
    means <- tapply(as.numeric(x), cycle(x), mean, na.rm = TRUE)
    values <- c()
    avg <- c()
    lines <- matrix(NA_real_, y, s)
    for (p in 1:s) {
        block <- rep(NA_real_, y)
        at <- cycle(x) == p
        block[years[at] - first + 1] <- as.numeric(x)[at]
        lines[, p] <- block
        values <- c(values, block)
        avg <- c(avg, rep(means[p], y))
        if (p < s) {
            values <- c(values, NA)
            avg <- c(avg, NA)
        }
    }
    put(paste0(prefix, "_blocks_values"), values)
    put(paste0(prefix, "_blocks_means"), avg)
    put(paste0(prefix, "_lines"), as.numeric(lines))
}
tables("air", window(AirPassengers, start = c(1949, 4), end = c(1954, 12)))
gas <- window(UKgas, start = c(1961, 2), end = c(1965, 1))
gas[time(gas) > 1963.4 & time(gas) < 1963.6] <- NA
tables("gas", gas)
close(out)
