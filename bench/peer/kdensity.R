# kdensity.R: R's density() beside bench/kdensity_bench.cpp: the same 1,000,000 normal values
# (Park-Miller uniforms through Box-Muller), Epanechnikov kernel, bandwidth 0.1, 1000 points;
# the median processor time of 5 runs (bench/peer/pairs.py runs the pair).
n <- 1000000
u <- numeric(2 * (n %/% 2))
state <- 12345
for (i in seq_along(u)) {
  state <- (16807 * state) %% 2147483647
  u[i] <- state / 2147483647
}
r <- sqrt(-2 * log(u[c(TRUE, FALSE)]))
angle <- 6.283185307179586 * u[c(FALSE, TRUE)]
x <- as.vector(rbind(r * cos(angle), r * sin(angle)))[1:n]
times <- replicate(5, {
  used <- system.time(density(x, bw = 0.1, kernel = "epanechnikov", n = 1000))
  used[["user.self"]] + used[["sys.self"]]
})
cat("density() median of 5:", median(times) * 1000, "ms processor time\n")
