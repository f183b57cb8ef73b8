#!/usr/bin/env bash
# The runner's entry in the test suite: C101, R101 and RC101 at 4 generations on 2 threads must
# be planned feasible and fully served, and a second run with the same seed must print the same
# routes and distances; an unknown option exits 2; a run with --set prints and uses the setting. Without the benchmark folder the test is
# skipped (77), under CI=true it fails. Usage: smoke.sh <vrptw_runner> <benchmark folder>;
# EVAL_DIR overrides the folder.
set -u
# OpenMP's idle threads sleep, as in the other tests (tests/CMakeLists.txt): the runs share few
# cores with them.
export OMP_WAIT_POLICY=${OMP_WAIT_POLICY:-passive}
runner=$1
eval_dir=${EVAL_DIR:-$2}

"$runner" --fastest C101.txt >/dev/null 2>&1
status=$?
if [[ $status != 2 ]]; then
  echo "an unknown option exited $status, not 2"
  exit 1
fi
files=()
for name in C101 R101 RC101; do
  files+=("$eval_dir/solomon/$name.txt")
done
for file in "${files[@]}"; do
  if [[ ! -f "$file" ]]; then
    echo "no benchmark file $file"
    [[ "${CI:-}" == true ]] && exit 1
    exit 77
  fi
done

# The seconds column (before the peer ratio, when there is one) and the summaries' times change
# from run to run; nothing else may.
without_times() {
  sed -E -e 's/ [0-9.]+( peer [0-9.]+)?$/\1/' -e 's/, time [0-9.]+ s//'
}

first=$("$runner" --generations 4 --threads 2 --routes "${files[@]}") || {
  echo "$first"
  exit 1
}
echo "$first"
second=$("$runner" --generations 4 --threads 2 --routes "${files[@]}")
if ! diff <(without_times <<<"$first") <(without_times <<<"$second"); then
  echo "a second run with the same seed planned otherwise"
  exit 1
fi

# Perturbations that open and empty vehicles (the second and fourth of a plan that converges at
# once) plan every customer, and plan the same again with the same seed.
vehicle_moves() {
  "$runner" --generations 6 --threads 2 --routes \
    --set "Algoritmo Genetico:Perturbacion vehiculos=1" "$eval_dir/solomon/C101.txt"
}
first=$(vehicle_moves) || {
  echo "$first"
  exit 1
}
second=$(vehicle_moves)
if ! diff <(without_times <<<"$first") <(without_times <<<"$second"); then
  echo "a second run with vehicle perturbations planned otherwise"
  exit 1
fi

# A setting given on the command line is what the run prints and searches with; gene 0's focused
# passes (the shipped search focuses only the genes searched around it) still plan every customer.
focused=$("$runner" --generations 8 --threads 2 --set "Algoritmo Genetico:Busqueda local enfocada=2" \
  "$eval_dir/solomon/R101.txt") || {
  echo "$focused"
  exit 1
}
if ! grep -q '^settings \[Algoritmo Genetico\]: .*Busqueda local enfocada=2' <<<"$focused"; then
  echo "the run does not print the setting it was given:"
  echo "$focused"
  exit 1
fi
