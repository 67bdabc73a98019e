# loess.R: the peer of bench/loess_bench.cpp: R's lowess on the same 100,000 points (sorted
# Park-Miller uniforms from seed 12345, y = sin(2 pi x) + uniform - 0.5), span 0.3, 3 robustness
# iterations, delta a hundredth of the range (99 steps). Median of 5 processor times (user and
# system), as the benchmark's CPU column.
n <- 100000
state <- 12345
u <- numeric(2 * n)
for (i in seq_len(2 * n)) {
    state <- (16807 * state) %% 2147483647
    u[i] <- state / 2147483647
}
x <- sort(u[1:n])
y <- sin(2 * pi * x) + u[(n + 1):(2 * n)] - 0.5
times <- replicate(5, {
    t <- system.time(lowess(x, y, f = 0.3, iter = 3, delta = diff(range(x)) / 99))
    t[["user.self"]] + t[["sys.self"]]
})
cat(sprintf("lowess: median %.1f ms (%s)\n", 1000 * median(times),
            paste(sprintf("%.1f", 1000 * times), collapse = ", ")))
