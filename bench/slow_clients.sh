#!/usr/bin/env bash
# Latency of a signed-in user's sign-in while another process holds many
# slow connections to qzd (each trickles a header line every two seconds
# and never finishes its request). For each number of slow connections,
# the wall time of RUNS "qz signin" commands (four requests each) against
# the same qzd; a sign-in that takes over 30 s counts as stopped.
#
#   bench/slow_clients.sh [BUILD_DIR] [RUNS] [COUNTS...]
set -euo pipefail
source "$(dirname "$0")/realtime.sh" && run_realtime "$0" "$@"
build=${1:-build-bench}
runs=${2:-10}
counts=("${@:3}")
((${#counts[@]})) || counts=(0 16 64 256 1000 4000)
cd "$(dirname "$0")/.."
source scripts/local_qzd.sh

dir=$(mktemp -d)
holder=
cleanup() {
  [[ -n $holder ]] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
  stop_qzd
  rm -rf "$dir"
}
trap cleanup EXIT

db="sqlite:$dir/qzd.sqlite"
password="slow clients password"
secret=$(echo "$password" | "$build/qzd" account create --db "$db" --email slow@example.com \
  --iterations 1000 | sed -n 's/^secret key: //p')
start_qzd "$build/qzd" "$db" "$dir"
port=${qzd_url##*:}

mkdir -p "$dir/home" "$dir/tmp"
export HOME=$dir/home TMPDIR=$dir/tmp
unset http_proxy https_proxy HTTPS_PROXY
ulimit -n "$(ulimit -Hn)"
"$build/qz" signin "$qzd_url" slow@example.com "$secret" "$password" --shorthand=slow --output=raw >/dev/null

echo "== qz signin while slow connections are held ($runs sign-ins each)"
printf '  %-18s %10s %10s %10s\n' "slow connections" median max stopped
for count in "${counts[@]}"; do
  if ((count > 0)); then
    python3 bench/slow_clients.py "$port" "$count" 2 600 >"$dir/holder.out" &
    holder=$!
    for _ in $(seq 600); do grep -q holding "$dir/holder.out" && break; sleep 0.1; done
    sleep 3  # let the slow connections start trickling
  fi
  python3 - "$build/qz" "$password" "$runs" "$count" <<'PY'
import statistics, subprocess, sys, time
qz, password, runs, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
walls, stopped = [], 0
for _ in range(runs):
    start = time.perf_counter()
    try:
        subprocess.run([qz, "signin", "slow", password, "--output=raw"], check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        stopped += 1
    walls.append(1000 * (time.perf_counter() - start))
print("  %-18s %8.1fms %8.1fms %10d" % (count, statistics.median(walls), max(walls), stopped))
PY
  if [[ -n $holder ]]; then
    kill "$holder" && wait "$holder" || true
    holder=
    sed -n 's/^/    /;/closed/p' "$dir/holder.out"
  fi
done
