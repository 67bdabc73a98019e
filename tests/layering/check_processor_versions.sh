#!/bin/sh
# check_processor_versions.sh PROGRAM...: every instruction of a processor extension (the AVX
# encodings: an instruction named v... on xmm, ymm or zmm registers, or one on a mask register
# k0-k7) in PROGRAM lies in a version of a function built for that processor kind
# (compiler_support.h's ZOLVIN_PROCESSOR_VERSIONS: the versions are named NAME.avx2,
# NAME.avx512f and NAME.fma, with a number after them from clang). A program of the normal
# build runs on any x86-64 processor, and such an instruction anywhere else stops it with an
# illegal instruction where the processor lacks the extension. Prints each function that
# breaks the rule and exits 1; exits 2 when a program cannot be read.
set -u

if [ "$#" -eq 0 ]; then
    echo "usage: check_processor_versions.sh PROGRAM..." >&2
    exit 2
fi
status=0
for program in "$@"; do
    if ! [ -r "$program" ]; then
        echo "check_processor_versions.sh: cannot read $program" >&2
        exit 2
    fi
    if ! objdump -f "$program" >/dev/null 2>&1; then
        echo "check_processor_versions.sh: objdump cannot read $program" >&2
        exit 2
    fi
    found=$(objdump -d --no-show-raw-insn "$program" | awk '
        /^[0-9a-f]+ <.*>:$/ { name = substr($2, 2, length($2) - 3); next }
        /\t/ {
            if (($0 ~ /\tv[a-z0-9]+ / && $0 ~ /%[xyz]mm/) || $0 ~ /%k[0-7]/) {
                if (name !~ /\.(avx2|avx512f|fma)(\.[0-9]+)?$/ && !(name in seen)) {
                    seen[name] = 1
                    print name
                }
            }
        }')
    if [ -n "$found" ]; then
        echo "$program: processor-extension instructions outside a version built for them in:"
        printf '%s\n' "$found" | sed 's/^/  /'
        status=1
    fi
done
exit $status
