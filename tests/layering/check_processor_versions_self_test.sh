#!/bin/sh
# check_processor_versions_self_test.sh COMPILER: builds small programs with COMPILER (the
# build's C++ compiler) and checks that check_processor_versions.sh refuses a vector
# instruction outside a version and passes versions built as compiler_support.h asks.
set -u

here=$(cd "$(dirname "$0")" && pwd)
compiler=${1:?usage: check_processor_versions_self_test.sh COMPILER}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT INT TERM
failures=0

# expect STATUS NAME SOURCE: SOURCE built at -O2 into a program whose check exits STATUS.
expect() {
    status=$1 name=$2
    printf '%s\n' "$3" > "$folder/$name.cpp"
    if ! "$compiler" -O2 -std=c++20 -o "$folder/$name" "$folder/$name.cpp" 2> "$folder/$name.err"
    then
        echo "FAIL $name: does not build"
        cat "$folder/$name.err"
        failures=$((failures + 1))
        return
    fi
    output=$("$here/check_processor_versions.sh" "$folder/$name" 2>&1)
    actual=$?
    if [ "$actual" -ne "$status" ]; then
        echo "FAIL $name: exit status $actual, expected $status"
        echo "$output"
        failures=$((failures + 1))
    fi
}

main='int main(int argc, char **) { double a[64] = {}; a[1] = argc; return sum(a, 64) > 1e9; }'

# A function built for AVX2 alone, called on any processor.
expect 1 one_kind "
__attribute__((target(\"avx2\"))) __attribute__((noinline))
double sum(const double *a, int n) { double s = 0; for (int i = 0; i < n; ++i) s += a[i] * a[i]; return s; }
$main"

# Versions of a function in a namespace declared earlier: clang 14 builds it once, for the
# first kind named (other compilers build the versions, and the check passes).
case $("$compiler" --version 2>/dev/null | head -1) in
*clang*)
    expect 1 declared_earlier "
namespace kernels { double sum(const double *a, int n); }
namespace kernels {
__attribute__((target_clones(\"avx512f\", \"avx2\", \"default\")))
double sum(const double *a, int n) { double s = 0; for (int i = 0; i < n; ++i) s += a[i] * a[i]; return s; }
}
using kernels::sum;
$main"
    ;;
esac

# Versions local to the file, called by the declared function: passes.
expect 0 local_versions "
double sum(const double *a, int n);
namespace {
__attribute__((target_clones(\"avx512f\", \"avx2\", \"default\")))
double sumVersions(const double *a, int n) { double s = 0; for (int i = 0; i < n; ++i) s += a[i] * a[i]; return s; }
}
__attribute__((noinline)) double sum(const double *a, int n) { return sumVersions(a, n); }
$main"

# No versions at all: passes.
expect 0 baseline "
__attribute__((noinline))
double sum(const double *a, int n) { double s = 0; for (int i = 0; i < n; ++i) s += a[i] * a[i]; return s; }
$main"

# A program that cannot be read.
"$here/check_processor_versions.sh" "$folder/missing" >/dev/null 2>&1
if [ "$?" -ne 2 ]; then
    echo "FAIL missing: exit status not 2"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "check_processor_versions self-test: all cases pass"
[ "$failures" -eq 0 ]
