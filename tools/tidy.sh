#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the product sources (src/*/*.cc,
# src/corvane/*/*.cc and src/corvane_graph/*/*.cc without the unit tests, and the platform's POSIX variant in
# src/platform/posix; the Windows variant has no compile commands in a host build) and fails
# when it reports anything. Needs the compile commands of a configured build: BUILD_DIR,
# default build/default (cmake --preset default).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build/default}
command -v clang-tidy >/dev/null || { echo "tidy.sh: clang-tidy is not installed" >&2; exit 2; }
if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "tidy.sh: no $build_dir/compile_commands.json; configure first (cmake --preset default)" >&2
  exit 2
fi
sources=()
for f in src/*/*.cc src/corvane/*/*.cc src/corvane_graph/*/*.cc src/platform/posix/*.cc; do
  case $f in *_test.cc) ;; *) sources+=("$f") ;; esac
done
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# One process per source, in parallel; the findings are collected in one log. A clang-tidy
# that fails without a finding in the log (a crash, say) fails the check as well.
status=0
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 1 -P "$(nproc)" clang-tidy --quiet -p "$build_dir" >"$log" 2>&1 || status=$?
if grep -E -q '(warning|error):|Error while processing' "$log"; then
  grep -v -E '^[0-9]+ warnings? generated\.$' "$log"
  echo "tidy.sh: clang-tidy reported findings in the product sources" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  cat "$log"
  echo "tidy.sh: clang-tidy failed (exit status $status)" >&2
  exit 1
fi
echo "clang-tidy: ${#sources[@]} product sources clean"
