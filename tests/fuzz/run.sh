#!/usr/bin/env bash
# Runs the value decoder's fuzz target for a bounded time over the committed
# corpus. Fails on any crash, leak, time-out, memory past the bound or refused
# round trip. Usage: tests/fuzz/run.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-60}

# New inputs go to a scratch corpus; the committed one is only read.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# libFuzzer keeps to its own time; a run that hangs past it anyway (on the
# way out, say) is stopped two minutes later and fails.
status=0
timeout -k 10 $((seconds + 120)) "$build/value_codec_fuzz" \
  -max_total_time="$seconds" -max_len=65536 -len_control=0 -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=256 \
  -dict="$here/value.dict" -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  "$work" "$here/corpus" || status=$?
[ "$status" -ne 124 ] && [ "$status" -ne 137 ] || { echo "FAIL: the fuzzer ran past $((seconds + 120)) s" >&2; exit 1; }
exit "$status"
