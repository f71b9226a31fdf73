#!/usr/bin/env bash
# A 1 GiB document uploaded and downloaded with qz through a local qzd
# (bench/document_transfer.cc).
#
#   bench/document_transfer.sh [BUILD_DIR] [MIB]
set -euo pipefail
build=${1:-build-bench}
mib=${2:-1024}
cd "$(dirname "$0")/.."
source bench/latency_setup.sh
serve_account "$build" bench@example.com "bench password" 1000
head -c "$((mib << 20))" /dev/urandom >"$dir/document.bin"
echo "$token" | "$build/bench/qz_document_transfer" "$build/qz" "$dir/document.bin" "$qzd_pid"
