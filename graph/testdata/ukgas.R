# ukgas.R: R's UKgas series for the graph tests. Made with R 4.2.2 (Debian r-base-core); rerun
# in this folder with
#   Rscript ukgas.R
# Writes ukgas.csv: UK quarterly gas consumption, 1960Q1-1986Q4 (108 values, millions of
# therms), columns YEAR, QUARTER and GAS. (The graph tests take R's LakeHuron from
# equation/testdata/lakehuron.csv, written by lakehuron_reference.R there.)
write.csv(data.frame(year = floor(as.numeric(time(UKgas))), quarter = as.numeric(cycle(UKgas)),
                     gas = as.numeric(UKgas)),
          "ukgas.csv", row.names = FALSE)
