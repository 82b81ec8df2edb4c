#!/usr/bin/env bash
# Memory of Tessly while a screen reader works: CYCLES (default 2000) add and
# delete cycles driven through the accessibility bus (AT-SPI), with a client
# that hears every notice and reads its source, as a screen reader does.
# Prints RSS and private dirty memory after a warm-up and at the end, and the
# growth per cycle, beside the budget (within 1 MB over 2,000 cycles).
# Usage: bench/a11y_soak.sh BUILD_DIR   (CYCLES=N for a shorter run)
# Under Xvfb + openbox, on a session bus of its own; every wait has a
# deadline, and every process started here is ended here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Kept across the runs again in a network namespace and on a bus of its own.
build=${TESSLY_SOAK_BUILD:-$(cd "${1:?build dir}" && pwd)}
export TESSLY_SOAK_BUILD=$build
cycles=${CYCLES:-2000}
set -- "$build/Tessly" "$build"
. "$here/../tests/e2e/lib.sh"
. "$here/../tests/e2e/atspi_lib.sh"

/usr/bin/python3 "$here/a11y_soak.py" listen >"$E2E_TMP/listener.txt" 2>&1 &
E2E_PIDS+=($!)
listening() { grep -qx ready "$E2E_TMP/listener.txt"; }
e2e_wait_for listening || e2e_fail "the listener did not start: $(cat "$E2E_TMP/listener.txt")"

start_tessly
tessly_pid=${E2E_PIDS[-1]}
/usr/bin/python3 "$here/a11y_soak.py" drive "$tessly_pid" "$cycles" ||
  e2e_fail "the soak stopped; the program said: $(tail -5 "$E2E_TMP/err.txt")"
