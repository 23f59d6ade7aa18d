#!/usr/bin/env bash
# Wall time from starting the program to its first drawn frame, on each
# Windows profile folder given (brenvo-sample-profile's, or those that
# bench_registry_at_size --keep leaves), ROUNDS times each (default 7), beside
# the floor: a window of the same toolkit stack with a label, a check box and
# a button (bench_empty_window), timed in the same rounds. Both are read off
# the screen every 2 ms by bench_window_frame: when the window is mapped, and
# when its pixels are drawn. All rounds run on one Xvfb screen
# (BRENVO_X_DISPLAY, else the first free one). Prints each round, the medians
# and the ratio of the program's first frame to the floor's, with the
# machine's load before and after.
#   bench/window_start.sh PROFILE...
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
EXE="$BUILD_DIR/brenvo"
FRAME="$BUILD_DIR/bench/bench_window_frame"
FLOOR="$BUILD_DIR/bench/bench_empty_window"
for f in "$EXE" "$FRAME" "$FLOOR"; do
  [ -x "$f" ] || { echo "no $f: build the brenvo, bench_window_frame and bench_empty_window targets first" >&2; exit 1; }
done
[ $# -gt 0 ] || { echo "usage: bench/window_start.sh PROFILE..." >&2; exit 2; }
ROUNDS="${ROUNDS:-7}"

profiles=()
for profile in "$@"; do
  profile="$(cd "$profile" && pwd)"
  [ -f "$profile/C/Users/tester/AppData/Local/brenvo-platform/environment.json" ] ||
    { echo "$profile is no Windows profile" >&2; exit 1; }
  profiles+=("$profile")
done

echo "load before: $(cat /proc/loadavg)"
# One server for every profile: a second server on the same number may not
# start while the first one's lock is still there.
xvfb-run "${XVFB_SCREEN[@]}" -s "-screen 0 1280x800x24" bash -c '
  exe="$1" frame="$2" floor="$3" rounds="$4"
  shift 4
  median() { printf "%s\n" "$@" | sort -n | awk "{ v[NR] = \$1 } END { print v[int((NR + 1) / 2)] }"; }
  for profile in "$@"; do
    fl=() pm=() pf=()
    for ((i = 0; i < rounds; i++)); do
      # The order turns each round, so that a change of load falls on both.
      for which in $(if ((i % 2)); then echo program floor; else echo floor program; fi); do
        if [ "$which" = floor ]; then
          read -r _ _ _ f < <("$frame" Brenvo "$floor")
          fl+=("$f")
        else
          read -r _ m _ f < <(XDG_DATA_HOME="$profile/C/Users/tester/AppData/Local" \
            XDG_CONFIG_HOME="$profile/C/Users/tester/AppData/Roaming" "$frame" Brenvo "$exe")
          pm+=("$m") pf+=("$f")
        fi
      done
    done
    f0=$(median "${fl[@]}") m1=$(median "${pm[@]}") f1=$(median "${pf[@]}")
    echo "$profile:"
    echo "  floor, first frame: ${fl[*]} ms; median $f0 ms"
    echo "  program, mapped: ${pm[*]} ms; median $m1 ms"
    echo "  program, first frame: ${pf[*]} ms; median $f1 ms"
    echo "  first frame against the floor: $(awk -v a="$f1" -v b="$f0" "BEGIN { printf \"%.2f\", a / b }") times"
  done' _ "$EXE" "$FRAME" "$FLOOR" "$ROUNDS" "${profiles[@]}"
echo "load after: $(cat /proc/loadavg)"
