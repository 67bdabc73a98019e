#!/usr/bin/python3
# pairs.py: runs each benchmark of bench/ beside its peer in one run, pinned to one core, in
# alternating rounds (ours, peer, ours, peer, ...), and prints the medians of both sides and
# their ratio, with the load average before each round. Not part of the build or the tests;
# run it by hand from the top of the source tree, after a benchmark build (`make bench`):
#     /usr/bin/python3 bench/peer/pairs.py [--build build/bench] [--core 5] [--rounds 5] [PAIR...]
# (--core takes a list as taskset -c does, e.g. 2,3, for the groups measured on two cores)
# with PAIR a group name of the table below (all groups when none is given); --list names them.
#
# Each side's figure is its own median of several runs inside one process: Google Benchmark's
# median of --benchmark_repetitions for ours, the peer script's median for the peer. Both are
# processor time unless the goal is stated in wall time (SAVE, LOAD, READ): on a machine shared
# with other work, processor time is what stays put. The start-up pair measures whole
# processes (processor time of the child, from the kernel). The peers: R (Rscript), gretl
# (gretlcli) and Debian's python3 with numpy, scipy and statsmodels. Each peer runs with one
# OpenMP thread, as it would pinned to one core anyway.
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

# What each group runs. "ours": (label, benchmark executable, filter, field, repetitions), the
# field being cpu_time or real_time of Google Benchmark's median. "peer": the command and, for
# each label, a pattern whose first group is the figure and the factor to seconds.
# "pairs": (issue, work, our label(s), peer label(s), goal, goal kind): the ratio is the sum of
# our labels over the sum (or, with "faster", the least) of the peer's labels.
GROUPS = {
    "scalar_loop": {
        "ours": [("loop", "program_loop_bench", "scalarLoopProgram", "cpu_time", 5)],
        "peer": (["gretlcli", "-b", "{peer}/scalar_loop.inp"],
                 {"loop": (r"scalar loop: median ([0-9.]+) s", 1.0)}),
        "pairs": [(58, "for !i = 1 to 100000 / s = s + !i, RUN of a program", "loop", "loop",
                   1.0, "gretl loop")],
    },
    "regression_loop": {
        "ours": [("1000", "regression_loop_bench", "regressionLoopProgram/1000/", "cpu_time", 5),
                 ("10000", "regression_loop_bench", "regressionLoopProgram/10000/", "cpu_time",
                  3)],
        "peer": (["gretlcli", "-b", "{peer}/regression_loop.inp"],
                 {"1000": (r"(?m)^1000 fits: median ([0-9.]+) s", 1.0),
                  "10000": (r"10000 fits: median ([0-9.]+) s", 1.0)}),
        "pairs": [(58, "1,000 x (series y = 1 + 2*x + @nrnd; equation e.ls y c x), n = 100",
                   "1000", "1000", 1.0, "gretl ols loop"),
                  (58, "the same, 10,000 times", "10000", "10000", 1.0, "gretl ols loop")],
    },
    "formula": {
        "ours": [("existing", "expression_bench", "generationCommand/existingTarget",
                  "cpu_time", 7)],
        "peer": (["/usr/bin/python3", "{source}/bench/numpy_formula.py"],
                 {"numpy": (r"median ([0-9.]+) ms processor", 1e-3)}),
        "pairs": [(60, "SERIES Y = log(abs(x1)+1)*x2 + exp(-x3^2)/(1+x1*x1) - 0.5*x2, 4e6 obs,"
                   " into an existing Y", "existing", "numpy", 0.5, "numpy")],
    },
    "recursion": {
        "ours": [("warm", "recursion_bench", "command/firstOrderWarm", "cpu_time", 7),
                 ("new", "recursion_bench", "command/firstOrderNew", "cpu_time", 7)],
        "peer": (["/usr/bin/python3", "{peer}/recursion.py"],
                 {"warm": (r"warm median ([0-9.]+) s", 1.0),
                  "new": (r"new \(first call\) ([0-9.]+) s", 1.0)}),
        "pairs": [(60, "SERIES Y = X + 0.9*Y(-1), 4e6 obs, existing Y", "warm", "warm", 1.0,
                   "scipy lfilter"),
                  (60, "the same into a new Y", "new", "new", 1.5, "scipy lfilter, new output")],
    },
    "ls_large": {
        "ours": [("ls", "least_squares_bench", "leastSquaresCommand", "cpu_time", 5)],
        "peer": (["gretlcli", "-b", "{peer}/ls_large.inp"],
                 {"ols": (r"ols: median ([0-9.]+) s processor", 1.0)}),
        "pairs": [(60, "LS Y C X1 .. X10, 1e6 obs, whole command", "ls", "ols", 0.25,
                   "gretl ols")],
    },
    # Run with --core on two processors (e.g. --core 2,3): the estimation's passes are
    # shared by the worker pool's two threads, so its figure is wall time, and gretl's too.
    "least_squares_two_cores": {
        "ours": [("ls", "least_squares_bench", "leastSquaresCommand", "real_time", 5)],
        "peer": (["gretlcli", "-b", "{peer}/ls_large.inp"],
                 {"ols": (r"ols: median ([0-9.]+) s wall", 1.0)}),
        "pairs": [(118, "LS Y C X1 .. X10, 1e6 obs, whole command, two cores, wall", "ls", "ols",
                   0.25, "gretl ols")],
    },
    "save_load": {
        "ours": [("save", "workfile_io_bench", "BM_SaveWorkfile/1000000", "real_time", 5),
                 ("savebb", "workfile_io_bench", "BM_SaveWorkfileBackToBack/1000000",
                  "real_time", 5),
                 ("load", "workfile_io_bench", "BM_LoadWorkfile/1000000/", "real_time", 5)],
        "peer": (["sh", "-c", "sh {peer}/save_load.sh && /usr/bin/python3 {peer}/save_load.py"],
                 {"dd": (r"dd conv=fsync[^\n]*\n\s+median ([0-9.]+) s", 1.0),
                  "npload": (r"np.load:\s+median ([0-9.]+) s", 1.0)}),
        "pairs": [(60, "SAVE of 20 series x 1e6 (160 MB), durable, wall", "save", "dd", 1.2,
                   "dd conv=fsync"),
                  (118, "the same SAVE back to back, the last file's release beside it",
                   "savebb", "dd", 1.2, "dd conv=fsync"),
                  (60, "LOAD of that file, wall", "load", "npload", 1.0, "np.load")],
    },
    "sample_statistics": {
        "ours": [("sum", "sample_statistics_bench", "commandLines/sum", "cpu_time", 7),
                 ("cov", "sample_statistics_bench", "commandLines/cov", "cpu_time", 7),
                 ("cor", "sample_statistics_bench", "commandLines/cor", "cpu_time", 7)],
        "peer": (["/usr/bin/python3", "{peer}/sample_statistics.py"],
                 {"sum": (r"20 x sum median ([0-9.]+) s", 1.0),
                  "cov": (r"20 x cov median ([0-9.]+) s", 1.0),
                  "cor": (r"20 x cor median ([0-9.]+) s", 1.0)}),
        "pairs": [(60, "20 x scalar s = @sum(x), 1e6 obs", "sum", "sum", 1.0, "numpy sum"),
                  (118, "20 x scalar s = @cov(x, y), 1e6 obs", "cov", "cov", None,
                   "numpy cov(bias=True)"),
                  (118, "20 x scalar s = @cor(x, y), 1e6 obs", "cor", "cor", None,
                   "numpy corrcoef")],
    },
    # Run with --core on two processors (e.g. --core 2,3): our @sum shares its blocks
    # between the worker pool's two threads, so its figure is wall time.
    "sample_statistics_two_cores": {
        "ours": [("sum", "sample_statistics_bench", "commandLines/sum", "real_time", 7),
                 ("cov", "sample_statistics_bench", "commandLines/cov", "real_time", 7),
                 ("cor", "sample_statistics_bench", "commandLines/cor", "real_time", 7)],
        "peer": (["/usr/bin/python3", "{peer}/sample_statistics.py"],
                 {"sum": (r"20 x sum median ([0-9.]+) s", 1.0),
                  "cov": (r"20 x cov median ([0-9.]+) s", 1.0),
                  "cor": (r"20 x cor median ([0-9.]+) s", 1.0)}),
        "pairs": [(118, "20 x scalar s = @sum(x), 1e6 obs, two cores, wall", "sum", "sum", 1.0,
                   "numpy sum"),
                  (118, "20 x scalar s = @cov(x, y), 1e6 obs, two cores, wall", "cov", "cov",
                   None, "numpy cov(bias=True)"),
                  (118, "20 x scalar s = @cor(x, y), 1e6 obs, two cores, wall", "cor", "cor",
                   None, "numpy corrcoef")],
    },
    "random_fill": {
        "ours": [("fill", "random_fill_bench", "^generation/rnd", "cpu_time", 7)],
        "peer": (["/usr/bin/python3", "{peer}/random_fill.py"],
                 {"uniform": (r"uniform: median ([0-9.]+) s", 1.0)}),
        "pairs": [(60, "series r = rnd, 4e6 obs", "fill", "uniform", 1.5, "numpy random")],
    },
    "read_csv": {
        "ours": [("one", "read_csv_bench", "BM_ReadCsv/1/", "real_time", 1),
                 ("pool", "read_csv_bench", "BM_ReadCsv/0/", "real_time", 1)],
        "peer": (["Rscript", "{peer}/read_csv.R"],
                 {"fread": (r"fread ([0-9.]+) s \(median", 1.0)}),
        "pairs": [(60, "READ of a CSV, 1e6 rows x 10 columns, one thread, wall", "one", "fread",
                   1.0, "data.table fread"),
                  (60, "the same, the pool's threads (one core), wall", "pool", "fread", 1.0,
                   "data.table fread")],
    },
    "startup": {
        "ours": [("zolvin", "process", ["{build}/shell/zolvin", "{empty}.prg"], None, 7)],
        "peer": ("process", ["/usr/bin/python3", "{empty}.py"], "python3"),
        "pairs": [(60, "start-up to exit, empty program, whole process", "zolvin", "python3",
                   0.63, "python3 (kept)")],
    },
    "arma": {
        "ours": [("conditional", "arma_bench", "conditionalArma", "cpu_time", 5),
                 ("backcast", "arma_bench", "backcastArma", "cpu_time", 5)],
        "peer": (["gretlcli", "-b", "{peer}/arma.inp"],
                 {"conditional": (r"conditional: median ([0-9.]+) ms", 1e-3),
                  "exact": (r"exact ML: median ([0-9.]+) ms", 1e-3)}),
        "pairs": [(61, "ls(z) y c ar(1) ma(1), 10,000 obs", "conditional", "conditional", 0.25,
                   "gretl arma --conditional"),
                  (61, "ls y c ar(1) ma(1) (backcast), 10,000 obs", "backcast", "conditional",
                   0.25, "gretl arma --conditional"),
                  (61, "the same (backcast)", "backcast", "exact", None, "gretl arma, exact ML")],
    },
    "logit": {
        "ours": [("logit", "logit_bench", "logitCommand", "cpu_time", 5)],
        "peer": (["Rscript", "{peer}/logit.R"],
                 {"glm": (r"median ([0-9.]+) s processor", 1.0)}),
        "pairs": [(62, "LOGIT Y C X1 X2, 1e6 obs", "logit", "glm", 0.25, "R glm binomial")],
    },
    "count_ordered": {
        "ours": [("poisson", "count_ordered_bench", "poissonCommand", "cpu_time", 3),
                 ("ordered", "count_ordered_bench", "orderedCommand", "cpu_time", 3)],
        "peer": (["Rscript", "{peer}/count_ordered.R"],
                 {"poisson": (r"glm poisson[^:]*: median ([0-9.]+) s", 1.0),
                  "polr": (r"polr probit[^:]*: median ([0-9.]+) s", 1.0)}),
        "pairs": [(63, "COUNT Y C X1 X2 (Poisson), 1e6 obs", "poisson", "poisson", 0.25,
                   "R glm poisson"),
                  (63, "ORDERED Y X1 X2 (probit, three values), 1e6 obs", "ordered", "polr",
                   0.25, "MASS::polr probit")],
    },
    "tobit": {
        "ours": [("tobit", "tobit_bench", "tobitCommand", "cpu_time", 3)],
        "peer": (["Rscript", "{peer}/tobit.R"],
                 {"survreg": (r"median ([0-9.]+) s processor", 1.0)}),
        "pairs": [(64, "TOBIT Y C X1 X2, 1e6 obs", "tobit", "survreg", 0.25,
                   "survival::survreg")],
    },
    "garch": {
        "ours": [("garch", "garch_bench", "garchCommand", "cpu_time", 5)],
        "peer": (["Rscript", "{peer}/garch.R"],
                 {"tseries": (r"tseries::garch[^:]*: median ([0-9.]+) s", 1.0),
                  "fgarch": (r"fGarch::garchFit[^:]*: median ([0-9.]+) s", 1.0)}),
        "pairs": [(65, "ARCH(1,1) R C, 10,000 obs", "garch", "tseries", None,
                   "tseries::garch"),
                  (65, "ARCH(1,1) R C, 10,000 obs", "garch", "fgarch", None,
                   "fGarch::garchFit"),
                  (65, "ARCH(1,1) R C, 10,000 obs", "garch", "tseries fgarch faster", 0.5,
                   "the faster of the two")],
    },
    # The issue-118 goals of the estimators against their best open peer.
    "garch_gretl": {
        "ours": [("garch", "garch_bench", "garchCommand", "cpu_time", 5)],
        "peer": (["gretlcli", "-b", "{peer}/garch.inp"],
                 {"gretl": (r"garch: median ([0-9.]+) ms", 1e-3)}),
        "pairs": [(118, "ARCH(1,1) R C, 10,000 obs", "garch", "gretl", 0.5, "gretl garch")],
    },
    "discrete_statsmodels": {
        "ours": [("logit", "logit_bench", "logitCommand", "cpu_time", 5),
                 ("poisson", "count_ordered_bench", "poissonCommand", "cpu_time", 3)],
        "peer": (["/usr/bin/python3", "{peer}/discrete_statsmodels.py"],
                 {"logit": (r"Logit over [0-9]+ observations: median ([0-9.]+) s", 1.0),
                  "poisson": (r"Poisson over [0-9]+ observations: median ([0-9.]+) s", 1.0)}),
        "pairs": [(118, "LOGIT Y C X1 X2, 1e6 obs", "logit", "logit", 0.5, "statsmodels Logit"),
                  (118, "COUNT YC C X1 X2 (Poisson), 1e6 obs", "poisson", "poisson", 0.5,
                   "statsmodels Poisson")],
    },
    "hp_filter": {
        "ours": [("hpf", "hp_filter_bench", "HpProcedureToStoredTrend", "cpu_time", 5)],
        "peer": (["gretlcli", "-b", "{peer}/hpfilt.inp"],
                 {"hpfilt": (r"hpfilt: median ([0-9.]+) s processor", 1.0)}),
        "pairs": [(88, "x.hpf(1600) t, 1e6 obs, to the stored trend", "hpf", "hpfilt", 0.25,
                   "gretl hpfilt")],
    },
    "kdensity": {
        "ours": [("kdensity", "kdensity_bench", "KdensityToSavedMatrix", "cpu_time", 7)],
        "peer": (["Rscript", "{peer}/kdensity.R"],
                 {"density": (r"median of [0-9]+: ([0-9.]+) ms processor", 1e-3)}),
        "pairs": [(91, "x.kdensity(b=0.1, 1000), binned, 1e6 obs, to the matrix", "kdensity",
                   "density", 0.5, "R density")],
    },
    "tabulation": {
        "ours": [("freq", "tabulation_bench", "BM_FrequencyCommand", "cpu_time", 5)],
        "peer": (["Rscript", "{peer}/tabulation.R"],
                 {"dt": (r"data.table: median ([0-9.]+) s", 1.0),
                  "base": (r"base R: median ([0-9.]+) s", 1.0)}),
        "pairs": [(93, "x.freq(v=1000), 1e6 obs, 300 values", "freq", "dt", 2.0, "data.table"),
                  (93, "the same", "freq", "base", None, "base R table")],
    },
    "statby": {
        "ours": [("statby", "statby_bench", "BM_StatByCommand", "cpu_time", 5)],
        "peer": (["Rscript", "{peer}/statby.R"],
                 {"dt": (r"data.table: median ([0-9.]+) s", 1.0),
                  "base": (r"base R: median ([0-9.]+) s", 1.0)}),
        "pairs": [(94, "y.statby(v=1000,med) c, 1e6 obs, 200 cells", "statby", "dt", 3.0,
                   "data.table"),
                  (94, "the same", "statby", "base", None, "base R tapply")],
    },
    "testby": {
        "ours": [("testby", "testby_bench", "BM_TestByMediansCommand", "cpu_time", 3)],
        "peer": (["Rscript", "{peer}/testby.R"],
                 {"r": (r"R: median ([0-9.]+) s", 1.0)}),
        "pairs": [(95, "y.testby(med) c, 1e6 obs, 50 groups", "testby", "r", 0.2,
                   "R kruskal.test, median test, van der Waerden")],
    },
    "crosstab": {
        "ours": [("xtab", "crosstab_bench", "BM_CrossTabulationCommand", "cpu_time", 5)],
        "peer": (["Rscript", "{peer}/crosstab.R"],
                 {"dt": (r"data.table: median ([0-9.]+) s", 1.0),
                  "base": (r"base R: median ([0-9.]+) s", 1.0)}),
        "pairs": [(96, "g.xtab(test), 1e6 obs, 20 x 20 cells", "xtab", "dt", 2.0, "data.table"),
                  (96, "the same", "xtab", "base", None, "base R table")],
    },
    "var": {
        "ours": [("fit", "var_estimation_bench", "varCommand", "cpu_time", 7),
                 ("irf", "var_estimation_bench", "varImpulseCommand", "cpu_time", 7),
                 ("se", "var_estimation_bench", "varImpulseStdErrors/0", "cpu_time", 7),
                 ("seacc", "var_estimation_bench", "varImpulseStdErrors/1", "cpu_time", 7)],
        "peer": (["/usr/bin/python3", "{peer}/var_statsmodels.py"],
                 {"fit": (r"VAR\(4\) fit: [^\n]*median ([0-9.]+) ms", 1e-3),
                  "irf": (r"orth_irfs: [^\n]*median ([0-9.]+) ms", 1e-3),
                  "se": (r"irf\(10\)\.stderr\(\): [^\n]*median ([0-9.]+) ms", 1e-3),
                  "seacc": (r"cum_effect_stderr[^:]*: [^\n]*median ([0-9.]+) ms", 1e-3)}),
        "pairs": [(98, "var v.ls 1 4 y1 y2 y3, 10,000 obs", "fit", "fit", 0.1,
                   "statsmodels VAR.fit"),
                  (99, "the same, then v.impulse(10, matbys=m) to the matrix", "fit irf",
                   "fit irf", 0.1, "statsmodels fit + irf(10).orth_irfs"),
                  (101, "impulse(10, se=a), Cholesky, beside the fit", "se", "se", None,
                   "statsmodels irf(10).stderr()"),
                  (101, "impulse(10, se=a, a), accumulated", "seacc", "seacc", None,
                   "statsmodels cum_effect_stderr(orth=True)")],
    },
    "vec": {
        "ours": [("fit", "vec_estimation_bench", "vecCommand", "cpu_time", 5)],
        "peer": (["/usr/bin/python3", "{peer}/vecm_statsmodels.py"],
                 {"fit": (r"VECM fit: [^\n]*median ([0-9.]+) ms", 1e-3)}),
        "pairs": [(119, "var v.ec(c, 2) 1 4 y1 .. y5, 10,000 obs", "fit", "fit", 0.1,
                   "statsmodels VECM.fit")],
    },
}


def load_average():
    return os.getloadavg()[0]


def run_ours(build, core, exe, pattern, field, repetitions):
    """Google Benchmark's median of the repetitions, in seconds."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        command = ["taskset", "-c", str(core), os.path.join(build, "bench", exe),
                   "--benchmark_filter=" + pattern,
                   "--benchmark_repetitions=%d" % repetitions,
                   "--benchmark_out=" + out.name, "--benchmark_out_format=json"]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        report = json.load(open(out.name))
    units = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    rows = [b for b in report["benchmarks"] if b.get("run_type") != "aggregate"]
    names = {b["run_name"] for b in rows}
    if len(names) != 1:
        raise RuntimeError("%s: %s matches %s, not one benchmark" % (exe, pattern, names))
    values = [b[field] * units[b["time_unit"]] for b in rows]
    return statistics.median(values)


def process_seconds(core, command, runs):
    """Median processor time (user + system) of whole processes."""
    times = []
    for _ in range(runs):
        child = subprocess.Popen(["taskset", "-c", str(core)] + command,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            raise RuntimeError("%s ended with status %d" % (command, status))
        times.append(usage.ru_utime + usage.ru_stime)
    return statistics.median(times)


def run_peer(core, command, patterns):
    env = dict(os.environ, OMP_NUM_THREADS="1")
    done = subprocess.run(["taskset", "-c", str(core)] + command, env=env, text=True,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    figures = {}
    for label, (pattern, factor) in patterns.items():
        found = re.search(pattern, done.stdout)
        if not found:
            raise RuntimeError("peer %s printed no %s figure:\n%s" % (command, label,
                                                                       done.stdout[-3000:]))
        figures[label] = float(found.group(1)) * factor
    return figures, done.stdout


def expand(words, places):
    return [w.format(**places) for w in words]


def run_group(name, group, build, core, rounds, places):
    ours = {label: [] for label, *_ in group["ours"]}
    peers = {}
    loads = []
    last_output = ""
    for _ in range(rounds):
        loads.append(load_average())
        for label, exe, pattern, field, repetitions in group["ours"]:
            if exe == "process":
                ours[label].append(process_seconds(core, expand(pattern, places), repetitions))
            else:
                ours[label].append(run_ours(build, core, exe, pattern, field, repetitions))
        peer = group["peer"]
        if peer[0] == "process":
            figures = {peer[2]: process_seconds(core, expand(peer[1], places), 7)}
        else:
            figures, last_output = run_peer(core, expand(peer[0], places), peer[1])
        for label, value in figures.items():
            peers.setdefault(label, []).append(value)
    return ours, peers, loads, last_output


def combine(values, labels, fastest=False):
    """Per-round sums of the labels' figures (or the least, with fastest)."""
    rounds = zip(*(values[label] for label in labels))
    return [min(r) if fastest else sum(r) for r in rounds]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--core", default="5", help="a processor or a list for taskset -c")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--show-peer", action="store_true", help="print the peer's last output")
    parser.add_argument("groups", nargs="*")
    options = parser.parse_args()
    if options.list:
        print(" ".join(GROUPS))
        return
    source = os.getcwd()
    scratch = tempfile.mkdtemp()
    empty = os.path.join(scratch, "empty")
    for suffix in (".prg", ".py"):
        open(empty + suffix, "w").close()
    places = {"source": source, "peer": os.path.join(source, "bench", "peer"),
              "build": os.path.abspath(options.build), "empty": empty}
    print("# core %s, %d rounds, %s" % (options.core, options.rounds,
                                        time.strftime("%Y-%m-%d %H:%M")))
    print("# issue | work | peer | ours s | peer's s | ratio (range of rounds) | goal | met | load")
    for name in options.groups or GROUPS:
        group = GROUPS[name]
        ours, peers, loads, output = run_group(name, group, options.build, options.core,
                                               options.rounds, places)
        if options.show_peer:
            print(output)
        for issue, work, our_labels, peer_labels, goal, peer_name in group["pairs"]:
            words = peer_labels.split()
            fastest = words[-1] == "faster"
            if fastest:
                words = words[:-1]
            mine = combine(ours, our_labels.split())
            theirs = combine(peers, words, fastest)
            ratios = [a / b for a, b in zip(mine, theirs)]
            ratio = statistics.median(mine) / statistics.median(theirs)
            met = "-" if goal is None else ("yes" if ratio <= goal else "no")
            print("%d | %s | %s | %.4g | %.4g | %.3f (%.3f-%.3f) | %s | %s | %.0f-%.0f" % (
                issue, work, peer_name, statistics.median(mine), statistics.median(theirs),
                ratio, min(ratios), max(ratios), "-" if goal is None else "<= %g" % goal, met,
                min(loads), max(loads)))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
