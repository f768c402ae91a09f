#!/usr/bin/env bash
# The portability check on small programs built here: it passes one that needs only libc and names the
# library, or the version and the symbol, of each that needs more. Usage: check_portable_test.sh REPO_ROOT
set -euo pipefail
repo="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME EXIT_CODE ARGS... -- TEXT...: runs the check with ARGS; each TEXT must be in its output.
expect() {
    local name="$1" code="$2"
    shift 2
    local args=()
    while [ "$1" != "--" ]; do
        args+=("$1")
        shift
    done
    shift
    local out status=0
    out="$(python3 "$repo/scripts/check_portable.py" "${args[@]}" 2>&1)" || status=$?
    if [ "$status" -ne "$code" ]; then
        echo "FAIL $name: exit $status, expected $code"$'\n'"$out"
        failures=$((failures + 1))
        return
    fi
    for text in "$@"; do
        if ! grep -qF -- "$text" <<<"$out"; then
            echo "FAIL $name: no \"$text\" in"$'\n'"$out"
            failures=$((failures + 1))
        fi
    done
}

cd "$work"
printf '#include <stdio.h>\nint main(void) { puts("hi"); return 0; }\n' > plain.c
cc plain.c -o plain
# A library outside the table, linked as a shared library.
printf '#include <libdeflate.h>\nint main(void) { return (int)libdeflate_crc32(0, "a", 1) & 1; }\n' > deflate.c
cc deflate.c -o deflate -ldeflate
# arc4random came with glibc 2.36.
printf '#include <stdlib.h>\nint main(void) { return (int)(arc4random() & 1); }\n' > random.c
cc random.c -o random
# std::string of the C++11 library: GLIBCXX_3.4.21.
printf '#include <iostream>\n#include <string>\nint main(int n, char**) { std::cout << std::to_string(n) << std::endl; }\n' > stream.cpp
c++ stream.cpp -o stream
sed 's/^version GLIBCXX .*/version GLIBCXX 3.4.10/' "$repo/scripts/portable.txt" > old-libstdc++.txt
# OpenSSL: a digest every 3.0 has (OPENSSL_3.0.0), and OPENSSL_strcasecmp, which came with 3.0.3.
printf '#include <openssl/evp.h>\nint main(void) { return EVP_sha256() == 0; }\n' > digest.c
cc digest.c -o digest -lcrypto
printf '#include <openssl/crypto.h>\nint main(int n, char** v) { return OPENSSL_strcasecmp(v[0], n ? "a" : "b"); }\n' \
    > casecmp.c
cc casecmp.c -o casecmp -lcrypto

expect "libc only" 0 plain -- "plain: portable (GLIBC_"
expect "library outside the table" 1 plain deflate -- \
    "deflate: needs libdeflate.so.0, which is not in the table" "plain: portable"
expect "glibc too new" 1 random -- "random: asks for GLIBC_2.36 (symbol arc4random); the limit is GLIBC_2.34"
expect "libstdc++ within the table" 0 stream -- "stream: portable (" "GLIBCXX_3.4.2"
expect "libstdc++ too new for a smaller limit" 1 --table old-libstdc++.txt stream -- \
    "stream: asks for GLIBCXX_3.4.2" "the limit is GLIBCXX_3.4.10"
expect "OpenSSL within the table" 0 digest -- "digest: portable (" "OPENSSL_3.0.0"
expect "OpenSSL too new" 1 casecmp -- \
    "casecmp: asks for OPENSSL_3.0.3 (symbol OPENSSL_strcasecmp); the limit is OPENSSL_3.0.2"
expect "missing program" 2 no-such-program -- "no-such-program: cannot be read"

if [ "$failures" -ne 0 ]; then
    echo "$failures portability check case(s) failed"
    exit 1
fi
echo "portability check: all cases passed"
