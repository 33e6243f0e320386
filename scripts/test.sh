#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the game twice (normal, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test on both.
# Every suite of both builds runs to the end; each build gets a summary, and
# the last line sums them up as "N passed, N failed". The exit status is
# non-zero when any test failed or a build did not build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test
jobs=$(nproc)

# Everything the tests write to the temporary folder goes to one of ours, and
# the unit tests' X server is ours too; both go when this script ends, however
# it ends.
work=$(mktemp -d "${TMPDIR:-/tmp}/ovalon-run-XXXXXX")
chmod 1777 "$work"  # like /tmp: tests run programs as other users inside it
xvfb_pid=""
display=""
child_pid=""
clean_up() {
  if [ -n "$child_pid" ]; then
    kill -TERM -- "-$child_pid" 2>/dev/null || true
    wait "$child_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ -n "$display" ]; then
    rm -f "/tmp/.X11-unix/X${display#:}" "/tmp/.X${display#:}-lock"
  fi
  local child
  for child in $(jobs -p); do
    kill "$child" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 130' INT TERM HUP

# A fresh X server on a free display, once it accepts connections. -noreset:
# by default the server resets when its last client leaves, and drops a client
# that connects meanwhile; test processes come and go all the time.
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 600); do
  display=$(head -n 1 "$work/display" 2>/dev/null || true)
  if [ -n "$display" ] && xdpyinfo -display ":$display" >/dev/null 2>&1; then
    break
  fi
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
display=":$display"
xdpyinfo -display "$display" >/dev/null 2>&1 || { echo "Xvfb does not answer" >&2; exit 1; }
export DISPLAY=$display
export TMPDIR=$work

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

total_passed=0
total_failed=0
summaries=()

# Runs a command in a process group of its own, waited for in the background:
# a signal to this script then ends it, and all it started, at once.
in_background() {
  setsid "$@" &
  child_pid=$!
  local status=0
  wait "$child_pid" || status=$?
  child_pid=""
  return "$status"
}

run_suite() {   # build folder, extra cmake arguments...
  local dir=$1; shift
  local log="$work/$(basename "$dir").log"
  local passed=0 failed=0 run=0 names=""
  if cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
     in_background cmake --build "$dir" -j "$jobs"; then
    in_background sh -c '"$@" 2>&1 | tee "$0"' "$log" \
        ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 1200 || true
    local line
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
    if [ -n "$line" ]; then
      failed=$(sed -E 's/.* passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
      run=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
      passed=$((run - failed))
      names=$(sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' |
              sed -E 's/^[[:space:]]+[0-9]+ - ([^ ]+).*/\1/' | tr '\n' ' ' || true)
    else
      failed=1
      names="(ctest gave no result)"
    fi
  else
    failed=1
    names="(the build failed)"
  fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  local summary="$dir: $run tests run, $passed passed, $failed failed${names:+: $names}"
  summaries+=("$summary")
  echo "== $summary"
}

run_suite build
run_suite build-sanitize -DOVALON_SANITIZE=ON

echo
for s in "${summaries[@]}"; do
  echo "== $s"
done
echo "$total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
