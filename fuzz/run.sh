#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan + UBSan) and runs each for a bounded time
# from the seed corpus in fuzz/corpus; new inputs go to a scratch directory, crashes to build/fuzz.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]   (targets: plist settings leaderboard image gallery)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(plist settings leaderboard image gallery)

"$root/scripts/packages.sh" game fuzz
cmake --preset fuzz -S "$root" >/dev/null
cmake --build "$root/build/fuzz" --target fuzzers -j "${JOBS:-$(nproc)}" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for t in "${targets[@]}"; do
    mkdir -p "$scratch/$t"
    options=()
    [[ -f "$root/fuzz/$t.dict" ]] && options=(-dict="$root/fuzz/$t.dict")
    # The stored JSON files get inputs large enough to nest deeper than any stack would follow.
    case $t in settings | leaderboard) options+=(-max_len=262144) ;; esac
    if "$root/build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$root/build/fuzz/crash-$t-" "${options[@]}" "$scratch/$t" "$root/fuzz/corpus/$t" \
        >"$scratch/$t.log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$t.log")
        echo "fuzz_$t: ${runs:-?} executions in ${seconds}s, 0 failures"
    else
        echo "fuzz_$t: FAILED" >&2
        grep -v '^INFO\|^#[0-9]' "$scratch/$t.log" | tail -40 >&2
        failed=1
    fi
done
exit $failed
