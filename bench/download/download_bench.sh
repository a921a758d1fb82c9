#!/usr/bin/env bash
# The download engine against curl, both fetching the same 64 MB file from one loopback server
# in the same run, and the installation copy against a plain file copy. Curl and the engine take
# turns in every round; medians with min-max over the rounds.
#   bash bench/download/download_bench.sh [rounds=5]
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/env.sh
cmake --build "$QV_BUILD/win32" --target download_bench >/dev/null
. scripts/display.sh
bash scripts/prefix.sh >/dev/null

work=$(mktemp -d)
trap 'kill ${server_pid:-} 2>/dev/null || true; rm -rf "$work"' EXIT
size=$((64 * 1048576))
mkdir -p "$work/served" "$work/curl" "$work/engine"
head -c "$size" /dev/urandom >"$work/served/bench.bin"
python3 - "$work/served" >"$work/port" <<'PY' &
import functools, http.server, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
handler = functools.partial(Quiet, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(cat "$work/port")/bench.bin"

rounds=${1:-5}
curl_times=() dl_times=() inst_times=() copy_times=() client_times=() window_times=()
for round in $(seq "$rounds"); do
  curl_times+=("$(curl -s -o "$work/curl/bench.bin" -w '%{time_total}' "$url")")
  out=$(wine "$QV_BUILD/win32/bin/download_bench.exe" "$url" "$size" "$(winepath -w "$work/engine")" </dev/null)
  cmp -s "$work/served/bench.bin" "$work/engine/bench.bin" || { echo "installed file differs"; exit 1; }
  dl_times+=("$(awk '/^download_seconds/ {print $2}' <<<"$out")")
  inst_times+=("$(awk '/^install_seconds/ {print $2}' <<<"$out")")
  copy_times+=("$(awk '/^copy_seconds/ {print $2}' <<<"$out")")
  client_times+=("$(awk '/^client_seconds/ {print $2}' <<<"$out")")
  window_times+=("$(awk '/^install_window_seconds/ {print $2}' <<<"$out")")
  rm -f "$work/engine/"*
done
# "median min max" of the seconds given.
spread() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR] }'
}
awk -v c="$(spread "${curl_times[@]}")" -v d="$(spread "${dl_times[@]}")" -v i="$(spread "${inst_times[@]}")" \
    -v p="$(spread "${copy_times[@]}")" -v h="$(spread "${client_times[@]}")" -v w="$(spread "${window_times[@]}")" \
    -v s="$size" -v n="$rounds" 'function f(x,  a) { split(x, a, " "); return sprintf("%.3f s (%.3f-%.3f)", a[1], a[2], a[3]) }
  function m(x,  a) { split(x, a, " "); return a[1] }
  BEGIN {
  mb = s / 1048576
  printf "%d rounds, medians (min-max)\n", n
  printf "download 64 MB: engine %s %.0f MB/s, curl %s %.0f MB/s; engine/curl throughput %.2f (target >= 0.80)\n", f(d), mb / m(d), f(c), mb / m(c), m(c) / m(d)
  printf "  the HTTP client alone into a file: %s; engine/client throughput %.2f, client/curl %.2f\n", f(h), m(h) / m(d), m(c) / m(h)
  printf "install copy: 1024-byte blocks with progress %s, plain file copy %s; plain/blocks %.2f\n", f(i), f(p), m(p) / m(i)
  printf "  the same with its progress on the wizard window: %s; plain/window %.2f\n", f(w), m(p) / m(w)
}'
