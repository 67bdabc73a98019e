# make_seasonal_reference.R: the series and the figures of the moving-average seasonal tests,
# from R's AirPassengers (monthly 1949-1960) and UKgas (quarterly 1960-1986).
#   Rscript seasonal/testdata/make_seasonal_reference.R
# writes seasonal/testdata/air.csv, ukgas.csv and seasonal_reference.txt. decompose()'s seasonal
# figure is centred by the arithmetic mean of the periods' means; the multiplicative indices of
# the program are scaled by their geometric mean instead, so the figure is rescaled here.
# Windows of both series that are not whole years check where the years are cut.
here <- "seasonal/testdata"
write.csv(data.frame(air = as.numeric(AirPassengers)), file.path(here, "air.csv"), row.names = FALSE)
write.csv(data.frame(gas = as.numeric(UKgas)), file.path(here, "ukgas.csv"), row.names = FALSE)
out <- file(file.path(here, "seasonal_reference.txt"), "w")
put <- function(name, values) writeLines(paste(name, paste(sprintf("%.17g", values), collapse = " ")), out)
geo <- function(f) f / exp(mean(log(f)))
m <- geo(decompose(AirPassengers, "multiplicative")$figure)
put("air_m_factors", m)
put("air_m_adjusted", as.numeric(AirPassengers) / rep(m, 12))
a <- decompose(AirPassengers, "additive")$figure
put("air_a_factors", a)
put("air_a_adjusted", as.numeric(AirPassengers) - rep(a, 12))
g <- geo(decompose(UKgas, "multiplicative")$figure)
put("ukgas_m_factors", g)
# Windows whose lengths are not whole years and which start inside the year: the adjusted
# series and the factors over the window, as seas_window_<k>_adjusted and _factors.
windows <- list(
    list(AirPassengers, c(1949, 3), 53, "multiplicative"),
    list(AirPassengers, c(1950, 8), 61, "additive"),
    list(AirPassengers, c(1951, 12), 49, "multiplicative"),
    list(UKgas, c(1960, 2), 19, "multiplicative"),
    list(UKgas, c(1962, 4), 17, "additive"))
for (k in seq_along(windows)) {
    w <- windows[[k]]
    f <- frequency(w[[1]])
    first <- w[[2]][1] + (w[[2]][2] - 1) / f
    x <- window(w[[1]], start = w[[2]], end = first + (w[[3]] - 1) / f)
    stopifnot(length(x) == w[[3]])
    d <- decompose(x, w[[4]])
    if (w[[4]] == "multiplicative") {
        factors <- as.numeric(d$seasonal) / exp(mean(log(d$figure)))
        adjusted <- as.numeric(x) / factors
    } else {
        factors <- as.numeric(d$seasonal)
        adjusted <- as.numeric(x) - factors
    }
    put(sprintf("seas_window_%d_factors", k), factors)
    put(sprintf("seas_window_%d_adjusted", k), adjusted)
}
close(out)
