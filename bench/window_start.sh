#!/usr/bin/env bash
# Wall time from starting the program to its window on the screen, on each
# Windows profile folder given (brenvo-sample-profile's, or those that
# bench_registry_at_size --keep leaves), ROUNDS times each (default 7), under
# one Xvfb screen (BRENVO_X_DISPLAY, else the first free one). Prints each
# round and the median per profile, with the machine's load before and after.
#   bench/window_start.sh PROFILE...
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
EXE="$BUILD_DIR/brenvo"
[ -x "$EXE" ] || { echo "no $EXE: build the brenvo target first" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 1; }
[ $# -gt 0 ] || { echo "usage: bench/window_start.sh PROFILE..." >&2; exit 2; }
ROUNDS="${ROUNDS:-7}"

echo "load before: $(cat /proc/loadavg)"
for profile in "$@"; do
  profile="$(cd "$profile" && pwd)"
  local_dir="$profile/C/Users/tester/AppData/Local"
  [ -f "$local_dir/brenvo-platform/environment.json" ] || { echo "$profile is no Windows profile" >&2; exit 1; }
  XDG_DATA_HOME="$local_dir" XDG_CONFIG_HOME="$profile/C/Users/tester/AppData/Roaming" \
    xvfb-run "${XVFB_SCREEN[@]}" -s "-screen 0 1280x800x24" bash -c '
      exe="$1" rounds="$2" label="$3"
      times=()
      for ((i = 0; i < rounds; i++)); do
        start=$(date +%s%N)
        "$exe" >/dev/null 2>&1 & pid=$!
        xdotool search --sync --onlyvisible --name "^Brenvo$" >/dev/null
        end=$(date +%s%N)
        kill "$pid"; wait "$pid" 2>/dev/null || true
        times+=($(( (end - start) / 1000000 )))
      done
      sorted=($(printf "%s\n" "${times[@]}" | sort -n))
      echo "$label: ${times[*]} ms; median ${sorted[$((rounds / 2))]} ms"' _ "$EXE" "$ROUNDS" "$profile"
done
echo "load after: $(cat /proc/loadavg)"
