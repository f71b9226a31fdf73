#!/usr/bin/env bash
# Where the time of a qz command goes, against a local qzd: per command, the
# wall time, the CPU time of the qz process, the CPU time qzd spent on its
# requests (qzd's user and system time before and after the runs), the
# number of requests (lines of qzd's request log) and the remainder: wall
# time minus both CPU times. On one machine the remainder is waiting that
# neither process works through (network stalls, timers), so it should be
# near zero.
#
#   bench/command_latency.sh [BUILD_DIR] [RUNS] [ITERATIONS]
#
# BUILD_DIR holds qz and qzd. ITERATIONS is the account's PBKDF2 count.
set -euo pipefail
source "$(dirname "$0")/latency_setup.sh" && run_realtime "$0" "$@"
build=${1:-build-bench}
runs=${2:-30}
iterations=${3:-1000}
cd "$(dirname "$0")/.."

password="command latency password"
serve_account "$build" bench@example.com "$password" "$iterations"
# The data commands use the first sign-in's session.
export QZ_SESSION_bench=$token

echo "== qz commands against a local qzd: means of $runs runs, $iterations PBKDF2 iterations"
python3 - "$build/qz" "$password" "$runs" "$qzd_pid" "$dir/qzd.log" <<'PY'
import os, resource, statistics, subprocess, sys, time
qz, password, runs, qzd_pid, qzd_log = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]

# One line per command: its name and qz's arguments (the signed-in session
# is in the environment as QZ_SESSION_bench).
COMMANDS = [
    ("signin", ["signin", "bench", password, "--output=raw"]),
    ("list vaults", ["list", "vaults"]),
    ("list items", ["list", "items"]),
]

ticks = os.sysconf("SC_CLK_TCK")

def qzd_cpu_ms():
    with open("/proc/%s/stat" % qzd_pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return 1000.0 * (int(fields[11]) + int(fields[12])) / ticks  # utime, stime

def logged():
    """Requests in qzd's log so far, and the time its handlers took."""
    with open(qzd_log) as f:
        lines = f.readlines()
    return len(lines), sum(float(line.split()[-1].rstrip("ms")) for line in lines)

def run(args):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run([qz] + args, check=True, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    wall = 1000 * (time.perf_counter() - start)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = 1000 * ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))
    return wall, cpu

print("  %-14s %9s %9s %9s %9s %9s %9s %9s" % (
    "command", "wall", "median", "qz CPU", "qzd CPU", "requests", "remainder", "handlers"))
for name, args in COMMANDS:
    run(args)  # warm-up
    (requests, handlers), server = logged(), qzd_cpu_ms()
    walls, cpus = zip(*(run(args) for _ in range(runs)))
    server = (qzd_cpu_ms() - server) / runs
    requests_after, handlers_after = logged()
    requests, handlers = (requests_after - requests) / runs, (handlers_after - handlers) / runs
    wall, cpu = statistics.mean(walls), statistics.mean(cpus)
    print("  %-14s %7.1fms %7.1fms %7.1fms %7.1fms %9.1f %7.1fms %7.1fms" % (
        name, wall, statistics.median(walls), cpu, server, requests, wall - cpu - server, handlers))
print("(means per command, but for the median wall time; handlers: the time qzd's request log gives)")
PY
