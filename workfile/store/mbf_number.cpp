// mbf_number.cpp: conversion between MBF singles and doubles.
#include "workfile/store/mbf_number.h"

#include "core/text/na.h"

#include <cmath>

namespace zolvin {

namespace {

constexpr std::uint32_t signBit = 1u << 23;
constexpr std::uint32_t fractionMask = signBit - 1;
constexpr double fractionScale = 8388608.0; // 2^23
constexpr int exponentBias = 129;

} // namespace

double mbfToDouble(std::uint32_t word)
{
    if (word == 0)
        return 0.0;
    if (word == mbfNAWord)
        return naValue;
    const int exponent = static_cast<int>(word >> 24);
    const double fraction = static_cast<double>(word & fractionMask) / fractionScale;
    const double magnitude = std::ldexp(1.0 + fraction, exponent - exponentBias);
    return (word & signBit) != 0 ? -magnitude : magnitude;
}

std::uint32_t doubleToMbf(double value)
{
    if (isNA(value))
        return mbfNAWord;
    if (value == 0.0)
        return 0;
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(value), &exponent); // in [0.5, 1)
    const int exponentByte = exponent + 128;
    if (exponentByte >= 256)
        return mbfNAWord;
    if (exponentByte < 0)
        return 0;
    // 2 x mantissa - 1 lies in [0, 1) and is exact in a double: its first 23
    // bits, cut off, are the fraction.
    const auto fraction =
        static_cast<std::uint32_t>(std::floor((2.0 * mantissa - 1.0) * fractionScale));
    const std::uint32_t sign = value < 0.0 ? signBit : 0u;
    return (static_cast<std::uint32_t>(exponentByte) << 24) | sign | (fraction & fractionMask);
}

} // namespace zolvin
