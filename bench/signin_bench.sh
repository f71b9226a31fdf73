#!/usr/bin/env bash
# CPU time of "qz signin" against a local qzd, broken down into its two
# PBKDF2 runs, the SRP arithmetic and the rest. Only the qz process is
# timed (its user and system CPU time); qzd's work is not counted.
#
# Two accounts on one qzd differ only in their PBKDF2 iteration count: N
# (the server's default unless given) and 1. Sign-ins to them alternate, so
# both see the same machine load. The difference of their CPU times is the
# two PBKDF2 runs (one for SRP x, one for the master unlock key, equal in
# cost); the SRP arithmetic (A, the check of B, S and K) is timed by the
# micro benchmark BM_Signin_SRPArithmetic; the rest is the 1-iteration
# sign-in without that arithmetic: start-up, HTTP, JSON, AES, files.
#
#   bench/signin_bench.sh [BUILD_DIR] [ITERATIONS] [RUNS]
#
# BUILD_DIR holds qz, qzd and bench/qz_bench (Release, -DQZ_BUILD_BENCH=ON).
set -euo pipefail
build=${1:-build-bench}
iterations=${2:-650000}
runs=${3:-20}
cd "$(dirname "$0")/.."
source scripts/local_qzd.sh

dir=$(mktemp -d)
cleanup() {
  stop_qzd
  rm -rf "$dir"
}
trap cleanup EXIT

db="sqlite:$dir/qzd.sqlite"
password="signin bench password"
provision() {  # e-mail, iterations -> secret key
  echo "$password" | "$build/qzd" account create --db "$db" --email "$1" --iterations "$2" |
    sed -n 's/^secret key: //p'
}
secretN=$(provision slow@example.com "$iterations")
secret1=$(provision fast@example.com 1)
start_qzd "$build/qzd" "$db" "$dir"
url=$qzd_url

mkdir -p "$dir/home" "$dir/tmp"
export HOME=$dir/home TMPDIR=$dir/tmp
unset http_proxy https_proxy HTTPS_PROXY
# The first sign-ins register the device and the accounts; not measured.
"$build/qz" signin "$url" slow@example.com "$secretN" "$password" --shorthand=slow --output=raw >/dev/null
"$build/qz" signin "$url/" fast@example.com "$secret1" "$password" --shorthand=fast --output=raw >/dev/null

srp=$("$build/bench/qz_bench" --benchmark_filter='BM_Signin_SRPArithmetic' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
  python3 -c 'import json,sys
print(next(b["cpu_time"] for b in json.load(sys.stdin)["benchmarks"] if b.get("aggregate_name") == "median"))')

echo "== qz signin: CPU time of the qz process ($runs sign-ins each, SRPg-4096, PBES2g-HS256)"
python3 - "$build/qz" "$password" "$runs" "$iterations" "$srp" <<'PY'
import resource, statistics, subprocess, sys
qz, password, runs, iterations, srp = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], float(sys.argv[5])

def signin(shorthand):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run([qz, "signin", shorthand, password, "--output=raw"], check=True,
                   stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return 1000 * ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))

slow, fast = [], []
for _ in range(runs):
    slow.append(signin("slow"))
    fast.append(signin("fast"))
total, base = statistics.median(slow), statistics.median(fast)
pbkdf2 = (total - base) / 2
rest = base - srp
print("  median CPU per sign-in: %.1f ms with %s iterations, %.1f ms with 1" % (total, iterations, base))
for label, ms in (("PBKDF2 for SRP x", pbkdf2), ("PBKDF2 for the master unlock key", pbkdf2),
                  ("SRP arithmetic (A, B check, S, K)", srp),
                  ("rest (start-up, HTTP, JSON, AES, files)", rest)):
    print("  %-42s %8.1f ms  %5.1f %%" % (label, ms, 100 * ms / total))
print("goal: the rest under 10 %% of the total: %s" % ("met" if rest < 0.1 * total else "NOT met"))
PY
