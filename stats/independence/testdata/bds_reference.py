"""bds_reference.py: the BDS counts and statistics of dax.csv by plain O(n^2) loops over the
definitions (no bit tricks, no sorting), written to bds_reference.csv as name,value lines.

Epsilon is one standard deviation of the returns (divisor n), the maximum dimension 4:
  N_i       observations j (i included) with x_j >= x_i - eps and x_j <= x_i + eps
  pairSum   sum N_i, tripleSum sum N_i^2, c = pairSum/n^2, k = tripleSum/n^3
  C(m,n)    pairs s < t of m-histories (t + m - 1 <= n - 1) close at every offset 0..m-1
  C(1,n-l)  pairs within epsilon among the first n - l observations
  c(m,n) = C(m,n)/P_m, c(1,n-m+1) = C(1,n-m+1)/P_m, P_m = (n-m+1)(n-m)/2
  w_m = c(m,n) - c(1,n-m+1)^m
  V_m = 4 (k^m + 2 sum_{j=1}^{m-1} k^(m-j) c^(2j) + (m-1)^2 c^(2m) - m^2 k c^(2m-2))
  se_m = sqrt(V_m / (n-m+1)), z_m = w_m/se_m, p_m = 2 Phi(-|z_m|) = erfc(|z_m|/sqrt 2)
Run: python3 bds_reference.py (reads dax.csv, writes bds_reference.csv beside it).
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
D = 4


def main():
    with open(os.path.join(HERE, "dax.csv")) as f:
        next(f)
        x = [float(line) for line in f if line.strip()]
    n = len(x)
    mean = sum(x) / n
    eps = math.sqrt(sum((v - mean) ** 2 for v in x) / n)
    close = [[(x[j] >= x[i] - eps and x[j] <= x[i] + eps) for j in range(n)] for i in range(n)]
    within = [sum(row) for row in close]
    pair_sum = sum(within)
    triple_sum = sum(v * v for v in within)
    c = pair_sum / n ** 2
    k = triple_sum / n ** 3
    rows = [("n", n), ("epsilon", eps), ("pairSum", pair_sum), ("tripleSum", triple_sum),
            ("c", c), ("k", k)]
    for l in range(0, D):
        size = n - l
        count = sum(1 for s in range(size) for t in range(s + 1, size) if close[s][t])
        rows.append(("C(1,n-%d)" % l, count))
    C1 = {l: v for (name, v) in rows if name.startswith("C(1,") for l in [int(name[6:-1])]}
    for m in range(2, D + 1):
        histories = n - m + 1
        count = 0
        for s in range(histories):
            row = close[s]
            for t in range(s + 1, histories):
                if row[t] and all(close[s + j][t + j] for j in range(1, m)):
                    count += 1
        P = histories * (n - m) / 2
        cmn = count / P
        c1 = C1[m - 1] / P
        power = c1 ** m
        w = cmn - power
        V = 4 * (k ** m + 2 * sum(k ** (m - j) * c ** (2 * j) for j in range(1, m)) +
                 (m - 1) ** 2 * c ** (2 * m) - m * m * k * c ** (2 * m - 2))
        se = math.sqrt(max(V, 0.0)) / math.sqrt(histories)
        z = w / se
        p = math.erfc(abs(z) / math.sqrt(2))
        rows += [("C(%d,n)" % m, count), ("c(%d,n)" % m, cmn), ("c1(%d)" % m, c1),
                 ("power(%d)" % m, power), ("w(%d)" % m, w), ("se(%d)" % m, se),
                 ("z(%d)" % m, z), ("prob(%d)" % m, p)]
    with open(os.path.join(HERE, "bds_reference.csv"), "w") as out:
        out.write("name,value\n")
        for name, value in rows:
            out.write("%s,%s\n" % (name, repr(value) if isinstance(value, float) else value))


if __name__ == "__main__":
    main()
