# Sourced first by the latency benchmarks. On a machine busy with other
# work, waiting for a CPU would swamp what they measure, so they run again
# under real-time scheduling where that is allowed (as root); qzd and qz
# inherit it. Their work is short, so others lose only milliseconds.
#
#   source bench/realtime.sh && run_realtime "$0" "$@"
run_realtime() {
  if [[ -z ${QZ_BENCH_REALTIME-} ]] && chrt -f 10 true 2>/dev/null; then
    QZ_BENCH_REALTIME=1 exec chrt -f 10 "$@"
  fi
  if [[ -z ${QZ_BENCH_REALTIME-} ]]; then
    echo "(not allowed to run under real-time scheduling: other load adds to the times)"
  fi
}
