#!/usr/bin/python3
# make_elementary_tables.py: writes numeric/misc/elementary_tables.h, the tables of the
# library's exp and log, from 60-digit decimal arithmetic (python3 standard library only).
#     python3 numeric/misc/make_elementary_tables.py > numeric/misc/elementary_tables.h
#
# log: 128 intervals of the reduced argument z in [0x1.6ap-1, 0x1.6ap0), interval i centred on
# the double whose bits are 0x3fe6a00000000000 + i * 2^45 (interval 75 on 1 itself). For each,
# an inverse v of the centre with 20 significant bits (so that z * v splits into exact
# products) and -log(v) rounded to a double. Of the 20-bit numbers within 256 units of the last
# place of 1/centre, v is the one whose -log(v) lies nearest its double (1/200 of the
# double's last place at worst), so that the double alone serves: the search moves v by at
# most 2^-12 relative, which widens r = z v - 1 by as much.
#
# exp: 2^(j/128) for j = 0 .. 127 as the bits of the double nearest it, less j * 2^45 (the
# caller adds the multiple of 1/128 shifted into the same place), and the relative tail
# (2^(j/128) - double) / double rounded to a double.
import struct
from decimal import Decimal, getcontext

getcontext().prec = 60

LOG_OFFSET = 0x3FE6A00000000000
SIZE = 128


def double_of_bits(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def bits_of_double(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def round_to_bits(value, significant):
    """value (a positive Decimal) rounded to nearest with that many significant bits."""
    exponent = 0
    while value >= 2:
        value /= 2
        exponent += 1
    while value < 1:
        value *= 2
        exponent -= 1
    scaled = (value * (1 << (significant - 1))).to_integral_value()
    return float(scaled) * 2.0 ** (exponent - significant + 1)


def ulp_of(value):
    exponent = abs(value).hex().split("p")[1]
    return 2.0 ** (int(exponent) - 52)


def nearest_double_inverse(centre):
    """The 20-bit inverse of centre whose -log lies nearest a double, and that double."""
    base = round_to_bits(1 / Decimal(centre), 20)
    if centre == 1.0:
        return 1.0, 0.0, 0.0
    step = ulp_of(base) * 2.0 ** 33
    best = None
    for m in range(-256, 257):
        candidate = base + m * step
        if round_to_bits(Decimal(candidate), 20) != candidate:
            continue
        exact = -Decimal(candidate).ln()
        nearest = float(exact)
        miss = abs(exact - Decimal(nearest)) / Decimal(ulp_of(nearest))
        if best is None or miss < best[2]:
            best = (candidate, nearest, miss)
    return best


def split(value):
    """A Decimal as a double and the double nearest the rest."""
    high = float(value)
    return high, float(value - Decimal(high))


def hex_double(value):
    return "0.0" if value == 0.0 else value.hex()


def main():
    inverses, log_values, worst_miss = [], [], 0
    for i in range(SIZE):
        centre = double_of_bits(LOG_OFFSET + (i << 45))
        inverse, log_value, miss = nearest_double_inverse(centre)
        assert round_to_bits(Decimal(inverse), 20) == inverse
        worst_miss = max(worst_miss, miss)
        inverses.append(inverse)
        log_values.append(log_value)
    assert worst_miss < Decimal("0.005"), worst_miss
    scale_bits, tails = [], []
    for j in range(SIZE):
        exact = (Decimal(2) ** (Decimal(j) / SIZE))
        nearest = float(exact)
        scale_bits.append((bits_of_double(nearest) - (j << 45)) % (1 << 64))
        tails.append(float((exact - Decimal(nearest)) / Decimal(nearest)))

    ln2 = Decimal(2).ln()
    ln2_over_n = ln2 / SIZE
    ln2_over_n_high = round_to_bits(ln2_over_n, 35)
    ln2_over_n_low = float(ln2_over_n - Decimal(ln2_over_n_high))
    n_over_ln2 = float(SIZE / ln2)

    out = []
    out.append("// elementary_tables.h: the tables of the library's exp and log, written by")
    out.append("// make_elementary_tables.py from 60-digit decimal arithmetic; not edited by hand.")
    out.append("#pragma once")
    out.append("")
    out.append("// clang-format off")
    out.append("")
    out.append("#include <cstdint>")
    out.append("")
    out.append("namespace zolvin::elementary {")
    out.append("")
    out.append("// 128/ln2, and ln2/128 as a 35-bit head (exact times any multiplier below 2^18)")
    out.append("// and the double nearest the rest.")
    out.append(f"inline constexpr double expScaleOverLn2 = {hex_double(n_over_ln2)};")
    out.append(f"inline constexpr double expLn2OverScaleHigh = {hex_double(ln2_over_n_high)};")
    out.append(f"inline constexpr double expLn2OverScaleLow = {hex_double(ln2_over_n_low)};")
    out.append("")

    def emit(declaration, values, form):
        out.append(f"alignas(64) inline constexpr {declaration}[{SIZE}] = {{")
        for start in range(0, SIZE, 2):
            out.append("    " + " ".join(form(v) + "," for v in values[start:start + 2]))
        out.append("};")
        out.append("")

    out.append("// An inverse of the centre c of each interval of z, with 20 significant bits.")
    emit("double logInverseCentre", inverses, hex_double)
    out.append("// -log of that inverse, within 1/200 of its last place.")
    emit("double logOfInverse", log_values, hex_double)
    out.append("// The bits of the double nearest 2^(j/128), less j * 2^45.")
    emit("std::uint64_t expScaleBits", scale_bits, lambda v: f"0x{v:016x}ULL")
    out.append("// (2^(j/128) - that double) / that double.")
    emit("double expScaleTail", tails, hex_double)
    out.append("} // namespace zolvin::elementary")
    out.append("")
    out.append("// clang-format on")
    print("\n".join(out))


if __name__ == "__main__":
    main()
