# Sourced by the demo and the benchmarks: a qzd on a free loopback port,
# stopped by stop_qzd (call it from the caller's EXIT trap).
qzd_pid=

# start_qzd QZD DB DIR [SERVE FLAGS...]: serves DB in the background, with
# its standard output in DIR/qzd.out and its request log in DIR/qzd.log;
# sets qzd_url to the address it prints first, and fails if none comes
# within 30 s.
start_qzd() {
  "$1" serve --listen 127.0.0.1:0 --db "$2" "${@:4}" >"$3/qzd.out" 2>"$3/qzd.log" &
  qzd_pid=$!
  for _ in $(seq 300); do [[ -s $3/qzd.out ]] && break; sleep 0.1; done
  qzd_url=$(head -n 1 "$3/qzd.out")
  if [[ -z $qzd_url ]]; then
    echo "qzd printed no address within 30 s; its log:" >&2
    cat "$3/qzd.log" >&2
    return 1
  fi
}

stop_qzd() {
  if [[ -n $qzd_pid ]]; then
    kill -TERM "$qzd_pid" 2>/dev/null && wait "$qzd_pid" 2>/dev/null
  fi
  return 0
}
