#!/usr/bin/env bash
# Latency of a signed-in user's sign-in while another process holds many
# slow connections to qzd (each trickles a header line every two seconds
# and never finishes its request). For each number of slow connections,
# the wall time of RUNS "qz signin" commands (four requests each) against
# the same qzd; a sign-in that takes over 30 s counts as stopped.
#
#   bench/slow_clients.sh [BUILD_DIR] [RUNS] [COUNTS...]
set -euo pipefail
source "$(dirname "$0")/latency_setup.sh" && run_realtime "$0" "$@"
build=${1:-build-bench}
runs=${2:-10}
counts=("${@:3}")
((${#counts[@]})) || counts=(0 16 64 256 1000 4000)
cd "$(dirname "$0")/.."

holder=
stop_extra() {
  if [[ -n $holder ]]; then kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null; fi
  return 0
}
password="slow clients password"
ulimit -n "$(ulimit -Hn)"
serve_account "$build" slow@example.com "$password" 1000
port=${qzd_url##*:}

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
    # coreutils' timeout, as subprocess's own polls with growing sleeps.
    done = subprocess.run(["timeout", "30", qz, "signin", "bench", password, "--output=raw"],
                          stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    if done.returncode == 124:
        stopped += 1
    elif done.returncode != 0:
        sys.exit("qz signin failed")
    walls.append(1000 * (time.perf_counter() - start))
print("  %-18s %8.1fms %8.1fms %10d" % (count, statistics.median(walls), max(walls), stopped))
PY
  if [[ -n $holder ]]; then
    kill "$holder" && wait "$holder" || true
    holder=
    sed -n 's/^/    /;/closed/p' "$dir/holder.out"
  fi
done
