#!/usr/bin/env python3
"""P-square bounds of a fixed stream, transcribed from the filter's rules with the
standard library alone, for quantile_filter_test.cpp.

The stream: x_i = sin(i * i * 0.37) * 10 + i / 100 for i = 1 .. 500, one channel,
p = 0.025 and p = 0.2. Prints the seven marker heights after 500 values."""


def p2(values, p):
    inc = [0, p / 2, p, 0.5, 1 - p, 1 - p / 2, 1]
    H = [0.0] * 7
    P = [0] * 7
    count = 0
    for x in values:
        if count < 7:
            if count == 0:
                H[0] = x
                P[0] = 1
            else:
                slot = count
                while slot > 0 and x < H[slot - 1]:
                    H[slot] = H[slot - 1]
                    slot -= 1
                H[slot] = x
                P[count] = count + 1
            if count == 6:
                w = (0.5 - p) * 2.331002331002331
                if w > 0.99:
                    w = 0.99
                H[2] = w * H[0] + (1 - w) * H[3]
                H[1] = (H[0] + H[2]) / 2
                H[4] = w * H[6] + (1 - w) * H[3]
                H[5] = (H[4] + H[6]) / 2
            count += 1
            continue
        j = 0
        while j < 7 and not (x < H[j]):
            j += 1
        if j == 0:
            H[0] = x
            for i in range(1, 7):
                P[i] += 1
        elif j == 7:
            H[6] = x
            P[6] += 1
        else:
            for i in range(j, 7):
                P[i] += 1
        for i in range(1, 6):
            d = (i + 1) + (count - 6) * inc[i] - P[i]
            if not ((d >= 1 and P[i + 1] - P[i] > 1) or (d <= -1 and P[i] - P[i - 1] > 1)):
                continue
            s = 1 if d > 0 else -1
            pm, pi, pp = float(P[i - 1]), float(P[i]), float(P[i + 1])
            q = H[i] + s / (pp - pm) * ((pi - pm + s) * (H[i + 1] - H[i]) / (pp - pi)
                                        + (pp - pi - s) * (H[i] - H[i - 1]) / (pi - pm))
            if not (H[i - 1] < q < H[i + 1]):
                q = H[i] + s * (H[i + s] - H[i]) / float(P[i + s] - P[i])
            H[i] = q
            P[i] += s
        count += 1
    return H, P


if __name__ == "__main__":
    import math
    stream = [math.sin(i * i * 0.37) * 10 + i / 100 for i in range(1, 501)]
    for p in (0.025, 0.2):
        H, P = p2(stream, p)
        print(p, ", ".join(repr(h) for h in H), P)
