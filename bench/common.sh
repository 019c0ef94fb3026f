# Shared by the whole-process benchmarks (sourced): the local list server and hyperfine's median.
# Both need $work, a scratch folder; median needs $runs.

# Starts bench/serve.py with $1 records in the background; sets server_pid and base, its address.
start_server() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/serve.py" --records "$1" >"$work/port" &
  server_pid=$!
  for _ in $(seq 600); do [ -s "$work/port" ] && break; sleep 0.1; done
  base="http://127.0.0.1:$(head -1 "$work/port")"
}

# Median seconds of a command, from hyperfine's JSON export.
median() {
  hyperfine -N -i --style none --warmup 1 --runs "$runs" --export-json "$work/h.json" "$1" >/dev/null 2>&1 ||
    hyperfine -i --style none --warmup 1 --runs "$runs" --export-json "$work/h.json" "$1" >/dev/null 2>&1
  python3 -c 'import json,sys; print("%.4f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/h.json"
}
