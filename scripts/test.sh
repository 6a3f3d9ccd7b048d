#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole suite:
#  - a normal build: clang-tidy over our own sources (scripts/tidy.py),
#    then every test in a process of its own (so that a crash names its
#    test), the end-to-end runs of the real program beside them, the data
#    checks and the benchmarks, briefly;
#  - a build under AddressSanitizer + UndefinedBehaviorSanitizer: each test
#    program run whole, in one process, in shuffled order, which also shows
#    that no test leans on another's leftovers;
#  - the threaded tests under ThreadSanitizer, run whole the same way;
#  - the fuzz targets: every corpus and saved crash replayed, then a few
#    seconds of new inputs each.
# Graphics tests run on Mesa's software renderer under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

# However the run ends (a failure, Ctrl-C, a SIGTERM), what it started
# ends with it: the end-to-end runs are a session of their own, out of
# reach of a terminal's Ctrl-C, and the children of its children (X
# servers, games) are in no group of the script's. Bash runs no trap while
# a command runs in the foreground, so each long command runs as a child
# the script waits for (run), and a signal ends the wait at once.
e2e=""
times_file=""
run() { "$@" & wait $!; }
# The script's processes at any depth, from one look at the process table.
descendants() {
  ps -e -o pid= -o ppid= | awk -v root=$$ '
    { parent[$1] = $2 }
    END { for (p in parent) { q = parent[p]; while (q != root && q in parent && q > 1) q = parent[q]; if (q == root) print p } }'
}
stop_everything() {
  local pids all=""
  # Held first, so that none starts another (ctest, xargs) while they are
  # ended; looked at again for those started meanwhile.
  for _ in 1 2 3; do
    pids=$(descendants)
    [ -n "$pids" ] || break
    # shellcheck disable=SC2086
    kill -STOP $pids 2>/dev/null || true
    all="$all $pids"
  done
  if [ -n "$all" ]; then
    # shellcheck disable=SC2086
    kill -TERM $all 2>/dev/null || true
    # shellcheck disable=SC2086
    kill -CONT $all 2>/dev/null || true
  fi
  # A game ends on SIGTERM as it does on a closed window, saving first; one
  # that has not after three seconds goes with its group.
  if [ -n "$e2e" ]; then
    for _ in $(seq 30); do
      kill -0 -- "-$e2e" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$e2e" 2>/dev/null || true
  fi
}
finish() {
  stop_everything
  [ -z "$times_file" ] || rm -f "$times_file"
}
stopped() {
  trap - INT TERM EXIT
  echo "== stopped by SIG$1: ending what the run started" >&2
  finish
  exit "$2"
}
trap finish EXIT
trap 'stopped INT 130' INT
trap 'stopped TERM 143' TERM

run bash scripts/setup.sh

root=$PWD
jobs=${VORN_JOBS:-$(nproc)}
# The order the whole programs run their tests in; any seed must pass.
shuffle_seed=${VORN_SHUFFLE_SEED:-1}
# ccache's cache stays where ccache keeps it without the XDG_CACHE_HOME below
# (under the home folder), not in this clone's build/: a fresh clone then
# reuses what earlier builds compiled.
if [ -z "${CCACHE_DIR:-}" ] && command -v ccache >/dev/null; then
  CCACHE_DIR=$(ccache -k cache_dir) && export CCACHE_DIR
fi
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=dummy
export VORN_HEADLESS=1
export XDG_CACHE_HOME=$root/build/cache
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
mkdir -p "$XDG_CACHE_HOME"

# Each stage says when it starts and, when the next one starts, how long it
# took and how much processor time its programs used (CI is held to a time).
stage_name=""
stage_start=$SECONDS
stage_cpu=0
times_file=$(mktemp)
stage() {
  # times, in this shell: what its finished programs used so far.
  times >"$times_file"
  local cpu
  cpu=$(awk 'END { split($1, u, /[ms]/); split($2, s, /[ms]/); print int(u[1] * 60 + u[2] + s[1] * 60 + s[2]) }' "$times_file")
  if [ -n "$stage_name" ]; then
    echo "== $stage_name: $((SECONDS - stage_start)) s, $((cpu - stage_cpu)) s of processor time"
  fi
  stage_name=$*
  stage_start=$SECONDS
  stage_cpu=$cpu
  [ -z "$stage_name" ] || echo "== $* ($(date +%T))"
}
# An X server resets when its last client leaves, and drops a client that
# connects while it does: with test processes opening and closing their
# windows one after another, one now and then found no display. -noreset
# keeps the server as it is between clients.
under_x() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }

# Runs test programs whole, shuffled, a few side by side, each under an X
# server of its own that resets when its last client leaves, as a plain
# xvfb-run's does (a program keeps its own hold on the display from one test
# to the next); shows the output of those that fail. LeakSanitizer skips the
# programs that open windows (their names match $unleaked): Mesa's driver is
# loaded and unloaded with each test's window, and what it keeps cannot be
# named once it is gone, so no suppression can match it.
unleaked='/(app|mahjong|platform|render|scene|screens|widgets)_tests$'
# A whole program that runs past this is hung: it is ended with SIGABRT, so
# that the sanitizer prints where it stood, and the test it was in is named.
whole_limit=${VORN_WHOLE_LIMIT:-1500}
whole() {
  local logs=build/whole-logs
  rm -rf "$logs" && mkdir -p "$logs"
  local status=0
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    'log="$3/$(basename "$1")"; if echo "$1" | grep -qE "$4"; then ASAN_OPTIONS=detect_leaks=0:abort_on_error=1; export ASAN_OPTIONS; fi
     ASAN_OPTIONS="${ASAN_OPTIONS:-}:handle_abort=1"; TSAN_OPTIONS="${TSAN_OPTIONS:-}:handle_abort=1"; export ASAN_OPTIONS TSAN_OPTIONS
     bash scripts/with_x.sh timeout -s ABRT -k 60 "$5" "$1" --gtest_shuffle --gtest_random_seed="$2" >"$log.log" 2>&1; rc=$?
     if [ $rc -eq 0 ]; then echo "passed: $1"; exit 0; fi
     if [ $rc -eq 124 ]; then echo "HUNG: $1 ran past $5 s in: $(grep -a "^\[ RUN" "$log.log" | tail -n 1)";
     else echo "FAILED: $1"; fi
     touch "$log.failed"; exit 1' sh {} "$shuffle_seed" "$logs" "$unleaked" "$whole_limit" || status=1
  for failed in "$logs"/*.failed; do
    [ -e "$failed" ] || continue
    echo "--- ${failed%.failed}.log"; tail -n 300 "${failed%.failed}.log"
  done
  return $status
}

stage "release build"
run bash scripts/build.sh release
# Each program's tests are listed once, here: two ctest runs that found the
# lists missing would write them side by side into the same files, and
# then run some tests twice and leave others out.
ctest --test-dir build/release -N >/dev/null
# The end-to-end runs start X servers of their own and drive the real
# program at a person's pace, which leaves the processors half idle: they
# go beside the stages that follow, as on any busy machine, and are waited
# for at the end. A run that fails early takes them with it.
setsid ctest --test-dir build/release -L e2e -j2 --output-on-failure --no-tests=error >build/e2e.log 2>&1 &
e2e=$!
# First: a finding fails in minutes, not after the whole suite.
stage "clang-tidy"
run python3 scripts/tidy.py "$jobs"
stage "release tests"
run under_x ctest --test-dir build/release -LE e2e -j"$jobs" --output-on-failure --no-tests=error
stage "benchmarks, briefly: their figures are read by people"
for bench in build/release/bench/*; do
  if [ -x "$bench" ] && [ -f "$bench" ]; then
    run under_x "$bench" --benchmark_min_time=0.01 >/dev/null
  fi
done

# Mesa's software rasteriser draws on the calling thread here: with its
# worker threads still winding down as a test ends, LeakSanitizer's tracer
# can crash while it stops them ("Tracer caught signal 11"), failing a
# sound test; our own threads are unaffected.
export LP_NUM_THREADS=0
stage "asan build"
run bash scripts/build.sh asan
stage "asan tests, each program whole and shuffled"
# The end-to-end runs are timed by a person's pace and tell most in the
# normal build; under the sanitizers the same screens run in screens_tests.
run whole $(ls build/asan/tests/*_tests | grep -v '/e2e_tests$')
unset LP_NUM_THREADS

# ThreadSanitizer builds one program of the threaded suites (tests/CMakeLists.txt).
stage "tsan build"
run bash scripts/build.sh tsan --target threaded_tests
stage "tsan tests"
run whole build/tsan/tests/threaded_tests
# The fuzz targets: every kept input replayed, then a few seconds of new ones.
stage "fuzz targets"
run env VORN_JOBS="$jobs" bash scripts/fuzz.sh
stage "end-to-end runs, the rest of their time"
wait $e2e || { cat build/e2e.log; exit 1; }
grep -E '^(Total Test time|[0-9]+% tests passed)' build/e2e.log || true
stage ""
echo "== all suites passed in $((SECONDS / 60)) min ($(date +%T))"
