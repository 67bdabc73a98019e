# timing.R: the processor-time measure the R peer scripts share, sourced by each.
# The median and the least processor time of 5 runs.
cpu <- function(f) {
    used <- system.time(f())
    used[["user.self"]] + used[["sys.self"]]
}
best <- function(f) {
    times <- sapply(1:5, function(i) cpu(f))
    sprintf("median %.4f s processor time, best %.4f s", median(times), min(times))
}
