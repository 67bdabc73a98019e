# seasonal_decompose.R: the peer of bench/seasonal_bench.cpp: R's decompose(x, "multiplicative")
# on the same 1,000 monthly series of 240 observations (Park-Miller uniforms from seed 12345,
# x = 100 + 0.1 t + 10 sin(2 pi t / 12) + 20 u), the whole loop timed. Median of 5 processor
# times (user and system), as the benchmark's CPU column, and the time a series.
series_count <- 1000
n <- 240
state <- 12345
u <- numeric(series_count * n)
for (i in seq_along(u)) {
    state <- (16807 * state) %% 2147483647
    u[i] <- state / 2147483647
}
t <- 0:(n - 1)
base <- 100 + 0.1 * t + 10 * sin(2 * pi * t / 12)
data <- lapply(seq_len(series_count), function(k) ts(base + 20 * u[((k - 1) * n + 1):(k * n)],
                                                     frequency = 12, start = c(1990, 1)))
times <- replicate(5, {
    tm <- system.time(for (x in data) decompose(x, "multiplicative"))
    tm[["user.self"]] + tm[["sys.self"]]
})
cat(sprintf("decompose x 1000: median %.1f ms (%s), %.3f ms a series\n", 1000 * median(times),
            paste(sprintf("%.1f", 1000 * times), collapse = ", "), median(times)))
