#!/usr/bin/env bash
# "qz list items" and "qz get item" over many items: a local qzd filled with
# VAULTS vaults of ITEMS items each. For each command: wall time, qz's CPU
# time and peak memory; for "list items" also, measured apart in the same
# run, the CPU time of decrypting, parsing and writing the same overviews
# and the size of the replies, with the goals: qz's CPU at most twice those
# three together, and its peak memory at most three times the replies.
#
#   bench/items_bench.sh [BUILD_DIR] [RUNS] [VAULTS] [ITEMS]
#
# BUILD_DIR holds qz, qzd and bench/qz_items_tool.
set -euo pipefail
source "$(dirname "$0")/latency_setup.sh" && run_realtime "$0" "$@"
build=${1:-build-bench}
runs=${2:-5}
vaults=${3:-10}
items=${4:-1000}
cd "$(dirname "$0")/.."

password="items benchmark password"
serve_account "$build" bench@example.com "$password" 1000
echo "== filling $vaults vaults of $items items"
"$build/bench/qz_items_tool" fill "$vaults" "$items" --session="$token"
isolated=$("$build/bench/qz_items_tool" isolate --session="$token")

python3 - "$build/qz" "$token" "$runs" "$vaults" "$items" "$isolated" <<'PY'
import os, resource, statistics, subprocess, sys, time
qz, token, runs, vaults, items = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
received, decrypt, parse, write, written = (float(x) for x in sys.argv[6].split())

def run(args):
    """Wall and CPU milliseconds, and peak memory in MiB, of one qz run."""
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.execv(qz, [qz] + args + ["--session=" + token])
    start = time.perf_counter()
    _, status, usage = os.wait4(pid, 0)
    wall = 1000 * (time.perf_counter() - start)
    if status != 0:
        sys.exit("qz %s failed" % " ".join(args))
    return wall, 1000 * (usage.ru_utime + usage.ru_stime), usage.ru_maxrss / 1024

print("== %d runs each, %d items in %d vaults" % (runs, vaults * items, vaults))
print("  %-22s %9s %9s %9s" % ("command", "wall", "qz CPU", "peak RSS"))
results = {}
for name, args in [("list items", ["list", "items"]),
                   ("get item (last vault)", ["get", "item", "Item %d-%d" % (vaults - 1, items - 1)])]:
    run(args)  # warm-up
    walls, cpus, peaks = zip(*(run(args) for _ in range(runs)))
    results[name] = (statistics.mean(cpus), max(peaks))
    print("  %-22s %7.1fms %7.1fms %6.1fMiB" % (name, statistics.mean(walls), statistics.mean(cpus), max(peaks)))

cpu, peak = results["list items"]
apart = decrypt + parse + write
print("== list items, measured apart on the same %.1f MiB of replies (%.1f MiB written)" % (received / 2**20, written / 2**20))
print("  decrypting %.1fms, parsing %.1fms, writing %.1fms: %.1fms together" % (decrypt, parse, write, apart))
print("  qz CPU / (decrypt + parse + write) = %.2f (goal at most 2)" % (cpu / apart))
print("  shares of qz CPU: decrypting %.0f%%, parsing %.0f%%, writing %.0f%%" % (
    100 * decrypt / cpu, 100 * parse / cpu, 100 * write / cpu))
print("  peak RSS / replies received = %.2f (goal at most 3)" % (peak * 2**20 / received))
PY
