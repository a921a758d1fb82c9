#!/usr/bin/env bash
# Both process benchmarks at 50, 100 and 200 extra processes, once under the prefix's own
# Windows version and once with the benchmarks set to Windows XP (a per-program version).
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/env.sh
cmake --build "$QV_BUILD/test" --target process_bench process_page_bench qv_procprobe >/dev/null
. scripts/display.sh
bash scripts/prefix.sh >/dev/null
rounds=${ROUNDS:-7}
set_version() {  # program, version (empty: the prefix's own)
  local key="HKCU\\Software\\Wine\\AppDefaults\\$1"
  if [ -n "$2" ]; then
    wine reg add "$key" /v Version /d "$2" /f >/dev/null 2>&1
  else
    wine reg delete "$key" /f >/dev/null 2>&1 || true
  fi
}
trap 'set_version process_bench.exe ""; set_version process_page_bench.exe ""' EXIT
for version in "" winxp; do
  set_version process_bench.exe "$version"
  set_version process_page_bench.exe "$version"
  for extra in 50 100 200; do
    echo "== ${version:-default} version, $extra extra processes"
    wine "$QV_BUILD/test/bin/process_bench.exe" "$extra" "$rounds" </dev/null
    wine "$QV_BUILD/test/bin/process_page_bench.exe" "$extra" "$rounds" </dev/null
  done
done
