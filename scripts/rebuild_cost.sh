#!/usr/bin/env bash
# How many objects a change in each header recompiles: the objects whose
# recorded dependencies (ninja's deps log) name it.
set -euo pipefail
build=${1:?build dir}; shift
root=$(cd "$(dirname "$0")/.." && pwd)
deps=$(ninja -C "$build" -t deps)
for h in "$@"; do
  n=$(awk -v h="$root/src/$h" '/^[^ ].*: #deps/ {obj=$1} $1==h {print obj}' <<<"$deps" | sort -u | wc -l)
  printf '%-28s %3d\n' "$h" "$n"
done
