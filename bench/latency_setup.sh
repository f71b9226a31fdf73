# Sourced by the latency benchmarks (command_latency.sh, slow_clients.sh).
#
# run_realtime "$0" "$@": on a machine busy with other work, waiting for a
# CPU would swamp what they measure, so they run again under real-time
# scheduling where that is allowed (as root); qzd and qz inherit it. Their
# work is short, so others lose only milliseconds.
run_realtime() {
  if [[ -z ${QZ_BENCH_REALTIME-} ]] && chrt -f 10 true 2>/dev/null; then
    QZ_BENCH_REALTIME=1 exec chrt -f 10 "$@"
  fi
  if [[ -z ${QZ_BENCH_REALTIME-} ]]; then
    echo "(not allowed to run under real-time scheduling: other load adds to the times)"
  fi
}

# serve_account BUILD EMAIL PASSWORD ITERATIONS: a qzd on a fresh SQLite
# file in a temporary folder $dir (removed on exit, after the caller's
# stop_extra if it defines one) with one account, whose secret key goes to
# $secret; HOME and TMPDIR point into $dir, no proxy is used, and the first
# sign-in (which registers the device) is done as the shorthand "bench".
# Sets qzd_url, qzd_pid and token, that sign-in's session.
serve_account() {
  source "$(dirname "${BASH_SOURCE[0]}")/../scripts/local_qzd.sh"
  dir=$(mktemp -d)
  trap 'declare -F stop_extra >/dev/null && stop_extra; stop_qzd; rm -rf "$dir"' EXIT
  local db="sqlite:$dir/qzd.sqlite"
  secret=$(echo "$3" | "$1/qzd" account create --db "$db" --email "$2" --iterations "$4" |
    sed -n 's/^secret key: //p')
  start_qzd "$1/qzd" "$db" "$dir"
  mkdir -p "$dir/home" "$dir/tmp"
  export HOME=$dir/home TMPDIR=$dir/tmp
  unset http_proxy https_proxy HTTPS_PROXY
  token=$("$1/qz" signin "$qzd_url" "$2" "$secret" "$3" --shorthand=bench --output=raw)
}
