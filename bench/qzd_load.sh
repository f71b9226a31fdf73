#!/usr/bin/env bash
# Every mix of qzd_load at 1, 16, 64 and 256 clients, on a fresh SQLite file
# each run or, with "postgres", on a fresh database of a private PostgreSQL
# cluster (scripts/test-postgres: a socket only, no fsync). Prints each
# run's last line and qzd's CPU time per request, with the load average of
# the machine at the end of the run.
#
#   bench/qzd_load.sh [BUILD_DIR] [SECONDS] [sqlite|postgres] [MIXES] [CLIENTS]
set -euo pipefail
build=${1:-build-bench}
seconds=${2:-10}
store=${3:-sqlite}
mixes=${4:-keysets read write signin}
clients=${5:-1 16 64 256}
cd "$(dirname "$0")/.."
source scripts/local_qzd.sh

dir=$(mktemp -d)
cluster=$dir/postgres
cleanup() {
  stop_qzd
  [[ $store == postgres ]] && scripts/test-postgres stop "$cluster"
  rm -rf "$dir"
}
trap cleanup EXIT

if [[ $store == postgres ]]; then
  scripts/test-postgres start "$cluster"
  socket=$(sed -n "s/^host='\([^']*\)'.*/\1/p" "$cluster/address")
fi

# CPU seconds (user plus system) of the cluster's processes: the postmaster
# and its children, the backends.
cluster_cpu() {
  local main ticks=0 pid
  main=$(head -n 1 "$(cat "$cluster/cluster-folder" 2>/dev/null || echo "$cluster")/data/postmaster.pid")
  for pid in $main $(pgrep -P "$main"); do
    [[ -r /proc/$pid/stat ]] || continue
    ticks=$((ticks + $(awk '{print $14 + $15}' "/proc/$pid/stat")))
  done
  echo "$ticks $(getconf CLK_TCK)" | awk '{printf "%.2f", $1 / $2}'
}

run() {
  local mix=$1 n=$2 out db_cpu=
  if [[ $store == postgres ]]; then
    local name="load_${mix}_$n"
    psql -q "host=$socket user=postgres dbname=postgres" -c "DROP DATABASE IF EXISTS $name" -c "CREATE DATABASE $name"
    local db="postgresql://postgres@/$name?host=${socket//\//%2F}"
    start_qzd "$build/qzd" "$db" "$dir" --key-file "$dir/$name.key" --max-vaults-per-user 1000000
    local before
    before=$(cluster_cpu)
    out=$("$build/bench/qzd_load" --mix "$mix" --clients "$n" --seconds "$seconds" --url "$qzd_url" --db "$db" \
      --key-file "$dir/$name.key" --qzd "$build/qzd" --qzd-pid "$qzd_pid" 2>&1) || true
    # The whole run's, setup and warm-up too: an upper bound per request.
    db_cpu=$(awk -v a="$before" -v b="$(cluster_cpu)" 'BEGIN {printf "%.2f", b - a}')
    stop_qzd
    qzd_pid=
  else
    out=$("$build/bench/qzd_load" --mix "$mix" --clients "$n" --seconds "$seconds" --qzd "$build/qzd" 2>&1)|| true
  fi
  local cpu load
  cpu=$(sed -n 's/.*, \([0-9.]*\) ms per request/\1/p' <<<"$out")
  load=$(sed -n 's/^load average: //p' <<<"$out")
  echo "$(tail -n 1 <<<"$out") qzd_cpu_ms=${cpu:-?} store=$store${db_cpu:+ db_cpu_s=$db_cpu} load=\"$load\""
}

for mix in $mixes; do
  for n in $clients; do
    run "$mix" "$n"
  done
done
