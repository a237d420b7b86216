# Shared by the checks that run a program under address-space caps: sourced, it leaves the
# check when caps can't be posed here, and gives run() and same().

# A sanitizer reserves far more address space than any cap leaves it.
if [ -n "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ]; then
  echo "skipped: a sanitizer's address space admits no cap"
  exit 0
fi
# A cap that leaves a plain build room to start; a build that can't start under it is not
# one that caps can test.
if ! (ulimit -v 65536 && "$CORVANE" -h part000.c >/dev/null 2>&1); then
  echo "skipped: $CORVANE can't start under a cap of 64 MiB"
  exit 0
fi
mkdir -p runs

# Runs program $4 with the arguments after it under cap $1 (KiB, or "none") at $2 threads,
# leaving its outputs and status in runs/$3.out, .err and .status.
run() {
  run_cap=$1 run_threads=$2 run_name=$3 run_program=$4
  shift 4
  (
    [ "$run_cap" = none ] || ulimit -v "$run_cap"
    CORVANE_THREADS=$run_threads TMP=$PWD/runs exec "$run_program" "$@"
  ) >"runs/$run_name.out" 2>"runs/$run_name.err"
  echo $? >"runs/$run_name.status"
}

# Returns true when runs $1 and $2 printed the same and ended with the same status.
same() {
  cmp -s "runs/$1.out" "runs/$2.out" && cmp -s "runs/$1.err" "runs/$2.err" &&
    cmp -s "runs/$1.status" "runs/$2.status"
}
