#!/usr/bin/env bash
# One-line mutants: does the suite notice when a line of the program is wrong?
#
#   scripts/mutants.sh [LIST] [NAME-REGEX]
#
# LIST (default scripts/mutants.txt) has one mutant a line:
#
#   path[:line] :: text :: replacement [:: tests]
#
# `text` must occur exactly once on that line (or, without a line, exactly once
# in the file); it is replaced by `replacement`. `tests` is a ctest -R regex of
# the tests to run (default: every test but the end-to-end ones, -LE e2e).
# Blank lines and lines starting with # are skipped. NAME-REGEX keeps only the
# mutants whose line matches it; MUTANT_EXCLUDE is a ctest -E regex of tests
# left out of every run.
#
# The tree is copied once into a scratch folder ($MUTANT_DIR, default
# /tmp/tessly-mutants-$USER) and built there ($MUTANT_JOBS jobs, default 6);
# each mutant is applied to the copy, built, tested with a time limit
# ($MUTANT_TIMEOUT seconds per mutant, default 600) and taken back, whatever
# happens (also on Ctrl-C). The working tree is never written to. MUTANT_REV
# takes a commit's tree instead of the working tree.
#
# Prints one line per mutant (killed / survived / build-fails / bad-line) and
# the totals. A mutant that does not build counts as killed by the compiler,
# but is listed apart: it says nothing about the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
list=${1:-$root/scripts/mutants.txt}
only=${2:-}
work=${MUTANT_DIR:-/tmp/tessly-mutants-${USER:-$(id -un)}}
jobs=${MUTANT_JOBS:-6}
limit=${MUTANT_TIMEOUT:-600}
[ -f "$list" ] || { echo "mutants.sh: no list $list" >&2; exit 2; }
list=$(cd "$(dirname "$list")" && pwd)/$(basename "$list")

copy=$work/tree
build=$work/build
# The copy is brought up to the tree by content: a file that differs is
# written anew (so it is newer than anything built from it), one that is the
# same keeps its time, one the tree has lost goes. Times alone would mislead
# the build: a mutated file restored in an earlier run is newer than the
# tree's own version of it.
stage=$work/stage
rm -rf "$stage"
mkdir -p "$stage" "$copy" "$build"
if [ -n "${MUTANT_REV:-}" ]; then
  # A commit's tree (for a tally before a change).
  (cd "$root" && git archive "$MUTANT_REV") | tar -xf - -C "$stage"
else
  # The tracked files as they are in the working tree (edits included).
  (cd "$root" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$root" && tar --null -T - -cf - --ignore-failed-read 2>/dev/null) | tar -xf - -C "$stage"
fi
python3 - "$stage" "$copy" <<'PY'
import filecmp, os, shutil, sys
stage, copy = sys.argv[1], sys.argv[2]
wanted = set()
for top, _, files in os.walk(stage):
    for name in files:
        rel = os.path.relpath(os.path.join(top, name), stage)
        wanted.add(rel)
        src, dst = os.path.join(stage, rel), os.path.join(copy, rel)
        if os.path.isfile(dst) and filecmp.cmp(src, dst, shallow=False):
            continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copyfile(src, dst)
        shutil.copymode(src, dst)
for top, _, files in os.walk(copy):
    for name in files:
        path = os.path.join(top, name)
        if os.path.relpath(path, copy) not in wanted:
            os.remove(path)
PY
rm -rf "$stage"

pristine=""   # the file being mutated, and its saved copy
# Put back with a new time: newer than the objects built from the mutant.
restore() {
  if [ -n "$pristine" ]; then
    cp "$work/pristine" "$copy/$pristine"
    pristine=""
  fi
}
trap restore EXIT
trap 'restore; exit 130' INT TERM

cmake -S "$copy" -B "$build" -G Ninja -DTESSLY_WERROR=ON -DTESSLY_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >"$work/configure.log" 2>&1 || { echo "mutants.sh: configure failed, see $work/configure.log" >&2; exit 1; }
echo "building the unchanged copy in $build"
ninja -C "$build" -j"$jobs" >"$work/build.log" 2>&1 || { echo "mutants.sh: the unchanged tree does not build" >&2; exit 1; }

killed=0 survived=0 unbuilt=0 bad=0 n=0
survivors=()
# The list is read on its own descriptor: nothing the loop runs can eat it.
while IFS= read -r line <&3 || [ -n "$line" ]; do
  case "$line" in '' | '#'*) continue ;; esac
  if [ -n "$only" ] && ! grep -qE -- "$only" <<<"$line"; then continue; fi
  n=$((n + 1))
  # Fields split on " :: ".
  rest=$line
  where=${rest%% :: *}; rest=${rest#* :: }
  text=${rest%% :: *}; rest=${rest#"$text"}; rest=${rest# :: }
  replacement=${rest%% :: *}; rest=${rest#"$replacement"}; tests=${rest# :: }
  file=${where%%:*}
  at=""
  [ "$file" != "$where" ] && at=${where#*:}
  label="$where: '$text' -> '$replacement'"
  if [ ! -f "$copy/$file" ]; then
    echo "bad-line    $label (no such file)"; bad=$((bad + 1)); continue
  fi
  cp -p "$copy/$file" "$work/pristine"
  pristine=$file
  if ! MUT_TEXT=$text MUT_NEW=$replacement MUT_LINE=$at python3 - "$copy/$file" <<'PY'; then
import os, sys
path = sys.argv[1]
text, new, line = os.environ["MUT_TEXT"], os.environ["MUT_NEW"], os.environ["MUT_LINE"]
lines = open(path, encoding="utf-8").read().split("\n")
if line:
    i = int(line) - 1
    if not (0 <= i < len(lines)) or lines[i].count(text) != 1:
        sys.exit(1)
    lines[i] = lines[i].replace(text, new)
else:
    hits = [i for i, l in enumerate(lines) if text in l]
    if len(hits) != 1 or lines[hits[0]].count(text) != 1:
        sys.exit(1)
    lines[hits[0]] = lines[hits[0]].replace(text, new)
open(path, "w", encoding="utf-8").write("\n".join(lines))
PY
    echo "bad-line    $label (text not found once)"; bad=$((bad + 1)); restore; continue
  fi
  # The build sees the change even within the same second as the last one.
  touch "$copy/$file"
  start=$(date +%s)
  if ! ninja -C "$build" -j"$jobs" >"$work/mutant.log" 2>&1 </dev/null; then
    result=build-fails; unbuilt=$((unbuilt + 1))
  else
    if [ -n "$tests" ]; then select=(-R "$tests"); else select=(-LE e2e); fi
    [ -n "${MUTANT_EXCLUDE:-}" ] && select+=(-E "$MUTANT_EXCLUDE")
    if timeout --kill-after=30 "$limit" ctest --test-dir "$build" -j"$jobs" "${select[@]}" --stop-on-failure \
      --timeout 300 >>"$work/mutant.log" 2>&1 </dev/null; then
      if grep -q "No tests were found" "$work/mutant.log"; then
        result=bad-line; bad=$((bad + 1))
      else
        result=survived; survived=$((survived + 1)); survivors+=("$label")
      fi
    else
      result=killed; killed=$((killed + 1))
    fi
  fi
  restore
  printf '%-11s %s (%ss)\n' "$result" "$label" "$(($(date +%s) - start))"
done 3<"$list"

# The copy as it was: the next run starts from a built, unchanged tree.
ninja -C "$build" -j"$jobs" >"$work/build.log" 2>&1 || true
echo
echo "mutants: $n  killed: $killed  survived: $survived  not built: $unbuilt  bad lines: $bad"
for s in "${survivors[@]}"; do echo "  survived: $s"; done
