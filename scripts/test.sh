#!/usr/bin/env bash
# Checks the layering of the folders and the README's map of them, builds
# the engine with clang's AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test; builds the benchmarks in gcc's Release build (the one
# scripts/run.sh uses) and runs each once briefly, so a benchmark that breaks
# fails too; checks the demo programs' libraries there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python3 scripts/check-layering.py
python3 scripts/check-folder-map.py
# GoogleTest's own output captures and death checks keep a file in /tmp (a
# test killed meanwhile leaves it): support/OutputCapture.h and DeathRun.h.
if grep -rnE 'testing::internal::Capture|GetCaptured|(EXPECT|ASSERT)_(DEATH|EXIT)|EXPECT_DEBUG_DEATH' tests bench; then echo "test.sh: the lines above use GoogleTest's capture or death checks; use tests/support/OutputCapture.h or DeathRun.h" >&2; exit 1; fi
source scripts/builds.sh

configure_build build/test clang-14 clang++-14 -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON -DENGINE_TESTS=ON -DENGINE_BENCHMARKS=OFF
cmake --build build/test -j"$JOBS"

# The benchmarks run in the Release build: sanitized, they trip inside the
# GL driver.
configure_release -DENGINE_BENCHMARKS=ON
cmake --build build/release -j"$JOBS"
# The demos load only the libraries their own code uses, checked on the
# Release programs (the sanitized build links every library it is given).
python3 scripts/check-program-libraries.py build/release

# The mixer's two-thread stress test under ThreadSanitizer, in a small build
# of its own (lang, io and the mixer only): a data race fails the run.
configure_build build/tsan gcc g++ -DCMAKE_BUILD_TYPE=Debug -DENGINE_TSAN=ON -DENGINE_TESTS=ON -DENGINE_BENCHMARKS=OFF
cmake --build build/tsan -j"$JOBS" --target test_audio_stress
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/tests/audio/test_audio_stress
# The rating prompt's worker, its callers and the main thread, in the same
# build (which then also holds the platform services and HTTP beneath it).
cmake --build build/tsan -j"$JOBS" --target test_rateprompt
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/tests/rateprompt/test_rateprompt

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
# The leak check does not scan thread-local storage: the GL driver's dynamic
# TLS can hand it a stale range that crashes the check at exit (it depends on
# the process's memory layout). Leaks that system libraries keep only
# through their TLS are suppressed by name in tests/lsan.supp.
export LSAN_OPTIONS="${LSAN_OPTIONS:-use_tls=0:suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Stacks are named by clang's own symbolizer (the suppressions match names).
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
# The web pages' accessibility bridge would keep D-Bus connections the leak
# check reports; the tests need no accessibility.
export NO_AT_BRIDGE=1
# Tests and benchmarks leave nothing behind: they run with a fresh, empty
# TMPDIR, and whatever is in it afterwards (a folder a test or its child did
# not remove) fails the run. It is removed however the run ends.
#
# Nor do they add anything to /tmp, which some libraries use whatever
# TMPDIR says. Where the machine allows it they run where only they write:
# in a mount namespace of their own (unshare(1)) whose /tmp is the run's
# folder $run_tmp/tmp (mode 1777, as /tmp), bound over /tmp, and TMPDIR is
# that /tmp; anything left in it is theirs and fails the run, whatever
# other programs make in the machine's /tmp meanwhile. The namespace's
# mounts are private (--propagation private), so the bind reaches no other
# namespace; no --fork (no PID namespace: ctest and the tests see the
# machine's processes); /dev/shm stays the machine's. Root needs
# CAP_SYS_ADMIN and a root that is a mount point (unshare makes the mounts
# private from /, which fails in a chroot); a user takes a user namespace
# as root (--map-root-user) for the bind, then a second one that maps back
# to the user's own ids (--map-user, --map-group), so that the tests run as
# that user, not as root. Where neither works (a chroot, a container
# without the capability, user namespaces turned off) the fallback is the
# check of /tmp itself: its top-level entries (dot-files too) are listed
# before and after, and an entry that was not there before fails the run,
# the run's own folder apart; there another program's file fails it too.
# The X displays are Xvfb's without lock file or socket file
# (scripts/with-xvfb.sh, support/PrivateDisplay.cpp), so no
# /tmp/.X<n>-lock or /tmp/.X11-unix is made and none is let through.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/et-XXXXXX")
trap 'rm -rf "$run_tmp"' EXIT
mkdir -m 1777 "$run_tmp/tmp"
if [ "$(id -u)" = 0 ]; then
  private=(unshare --mount --propagation private)
  as_self=()
else
  private=(unshare --user --map-root-user --mount --propagation private)
  as_self=(unshare --map-user="$(id -u)" --map-group="$(id -g)")
fi
# Runs "$@" with $run_tmp/tmp as /tmp and TMPDIR, when the namespace can be
# made; the probe binds the folder too, so a refusal shows before the run.
in_run_tmp() {
  TMPDIR=/tmp "${private[@]}" sh -c 'mount --bind "$0" /tmp && exec "$@"' "$run_tmp/tmp" "${as_self[@]}" "$@"
}
if [[ "$(pwd -P)/" == /tmp/* ]]; then
  # A tree below /tmp would be hidden by the bind.
  probe_said="the tree is below /tmp"
elif probe_said=$(in_run_tmp true 2>&1); then
  probe_said=
else
  probe_said=$(echo "$probe_said" | head -n 1)
  probe_said=${probe_said:-unshare failed}
fi
if [ -z "$probe_said" ]; then
  echo "test.sh: the tests run with a /tmp of their own"
  own_tmp=yes
else
  echo "test.sh: no /tmp of their own for the tests here ($probe_said): /tmp itself is checked, so another program's file in it fails the run too"
  own_tmp=
  in_run_tmp() {
    TMPDIR="$run_tmp/tmp" "$@"
  }
fi
tmp_entries() {
  find /tmp -mindepth 1 -maxdepth 1 ! -path "$run_tmp" -printf '%f\n' | LC_ALL=C sort
}
tmp_before=$(tmp_entries)
left_in_tmp() {
  local left gained
  left=$(find "$run_tmp/tmp" -mindepth 1 -maxdepth 3 | head -n 20)
  if [ -n "$left" ]; then
    if [ -n "$own_tmp" ]; then
      echo "test.sh: $1 left files in /tmp (their own, $run_tmp/tmp here):" >&2
    else
      echo "test.sh: $1 left files in TMPDIR:" >&2
    fi
    echo "$left" >&2
    return 1
  fi
  [ -n "$own_tmp" ] && return 0
  gained=$(LC_ALL=C comm -13 <(echo "$tmp_before") <(tmp_entries) | head -n 20)
  if [ -n "$gained" ]; then
    echo "test.sh: $1 added to /tmp:" >&2
    echo "$gained" | sed 's|^|/tmp/|' >&2
    return 1
  fi
}
# Every CTest entry has a name of its own: entries that share one run and
# report as one, and a -R for one picks both.
shared_names=$(cd build/test && TMPDIR="$run_tmp/tmp" ctest -N | sed -n 's/^ *Test *#[0-9]*: //p' | sort | uniq -d)
if [ -n "$shared_names" ]; then
  echo "test.sh: CTest entries that share a name:" >&2
  echo "$shared_names" >&2
  exit 1
fi
(cd build/test && in_run_tmp ctest -j"$JOBS" --output-on-failure --timeout 300)
left_in_tmp "the tests"

in_run_tmp python3 scripts/bench-smoke.py build/release/bench
left_in_tmp "the benchmarks"
