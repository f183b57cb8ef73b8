#!/usr/bin/env bash
# Times a cold `make test` as a newcomer would run it: a fresh clone of this repository's HEAD
# (or of the commit given), nothing taken from ccache, the packages already installed. Prints
# minutes for the build and for the tests, the CPU time, the build steps, the build folder's size,
# the GoogleTest cases run and where the build's time went (tools/build-timings.py). Run on a
# quiet machine; prefix with `taskset -c 0,1` for the two-core figure.
#
#   tools/time-cold-test.sh [commit] [scratch folder]
#
# The clone goes to <scratch folder>/src, beside a link to this repository's sibling `shared`
# folder (the evaluation data the tests look for in ../shared). The clone is removed afterwards
# unless KEEP=1, the scratch folder itself only when this script made it; JOBS sets the build's
# parallel jobs (default the cores this process may use).
set -euo pipefail

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
commit=${1:-HEAD}
made_scratch=0
if [[ -n ${2:-} ]]; then
  scratch=$(realpath -m "$2")
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/trv-cold.XXXXXX")
  made_scratch=1
fi
jobs=${JOBS:-$(nproc)}

[[ ! -e $scratch/src ]] || { echo "$scratch/src exists: remove it or give another folder" >&2; exit 1; }
# Only what this script made goes: the clone, and the scratch folder when it is a temporary one.
cleanup() {
  [[ ${KEEP:-0} == 1 ]] && return
  rm -rf "$scratch/src"
  [[ $made_scratch == 0 ]] || rm -rf "$scratch"
}
trap cleanup EXIT
git clone -q --no-checkout "$repo" "$scratch/src"
git -C "$scratch/src" checkout -q "$(git -C "$repo" rev-parse "$commit")"
if [[ -d $repo/../shared && ! -e $scratch/shared ]]; then
  ln -s "$(realpath "$repo/../shared")" "$scratch/shared"
fi

export CCACHE_DISABLE=1
cd "$scratch/src"
make deps >/dev/null

# Seconds of wall time and of CPU (user+sys, children included) that `$@` takes.
timed() {
  local start=$SECONDS
  local before after code=0
  before=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  "$@" || code=$?
  after=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  wall=$((SECONDS - start))
  cpu=$(((after - before) / $(getconf CLK_TCK)))
  return $code
}

minutes() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 60 }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $jobs cores"
timed make build JOBS="$jobs" >"$scratch/build.log" 2>&1 || { tail -50 "$scratch/build.log"; exit 1; }
build_wall=$wall build_cpu=$cpu
steps=$(grep -o '^\[[0-9]*/[0-9]*\]' "$scratch/build.log" | tail -1 | tr -d '[]' | cut -d/ -f2)
timed make test JOBS="$jobs" >"$scratch/test.log" 2>&1 || status=$?
test_wall=$wall test_cpu=$cpu
grep -E 'tests passed|tests failed' "$scratch/test.log" || true
# Every GoogleTest case each test process ran, shards and single cases alike.
cases=$({ grep -ho '^\[==========\] [0-9]* tests\? from .* ran' build/Testing/Temporary/LastTest.log ||
  true; } | awk '{n += $2} END {print n + 0}')
size=$(du -sh build | cut -f1)

echo "build: $(minutes "$build_wall") min wall, $(minutes "$build_cpu") min CPU, $steps steps"
echo "tests: $(minutes "$test_wall") min wall, $(minutes "$test_cpu") min CPU"
echo "total: $(minutes $((build_wall + test_wall))) min; build folder $size"
echo "GoogleTest cases run: $cases"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$repo/tools/build-timings.py" build "$build_cpu" 10 || true
[[ -z ${status:-} ]] || { grep -A100 'tests failed' "$scratch/test.log" | tail -40; exit "$status"; }
