#!/usr/bin/env bash
# Measures qzd under sign-in load: starts qzd on a fresh SQLite file,
# provisions an account (with a low PBKDF2 count, so that the client's
# derivation does not dominate), and runs qzd_signin_load with several
# concurrent clients. Client and server share this machine, so the
# sign-ins per second are theirs together; qzd's own CPU time per sign-in,
# read from the kernel's account of the qzd process, is the server's cost.
# Then a signed-in client's key-set latency, alone and while FLOODERS
# connections repeat lookups and SRP exchanges.
#
#   bench/qzd_signin_load.sh [BUILD_DIR] [CLIENTS] [SECONDS] [FLOODERS]
set -euo pipefail
build=${1:-build-bench}
clients=${2:-4}
seconds=${3:-10}
flooders=${4:-4}
cd "$(dirname "$0")/.."
source scripts/local_qzd.sh

dir=$(mktemp -d)
cleanup() {
  stop_qzd
  rm -rf "$dir"
}
trap cleanup EXIT

db="sqlite:$dir/qzd.sqlite"
created=$(echo "load test password" | "$build/qzd" account create --db "$db" --email load@example.com --iterations 1000)
secret=$(sed -n 's/^secret key: //p' <<<"$created")

start_qzd "$build/qzd" "$db" "$dir"
url=$qzd_url

echo "== qzd under sign-in load ($clients clients, $seconds s, $(nproc) cores shared by client and server)"
"$build/bench/qzd_signin_load" "$url" load@example.com "load test password" "$secret" "$clients" "$seconds" \
  "$qzd_pid"

echo
echo "== a signed-in user beside a flood of sign-in attempts ($flooders connections)"
"$build/bench/qzd_signin_load" "$url" load@example.com "load test password" "$secret" 1 "$seconds" "$qzd_pid" \
  "$flooders"
