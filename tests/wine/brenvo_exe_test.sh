#!/usr/bin/env bash
# brenvo.exe under Wine, driven as a person drives it: a fresh prefix, Wine's
# X11 driver on an Xvfb screen of its own, clicks and screenshots from
# outside the program. It checks that the overview is drawn (colours at
# known places, texts read back by OCR), then cleans a fixture %TEMP% through
# the junk scan (the files must end in the quarantine, byte for byte, with
# their manifest lines) and reads the software list that Uninstall keys
# written by Wine's own `reg.exe import` fill.
#
#   tests/wine/brenvo_exe_test.sh build-win/app/brenvo.exe [screenshot-dir]
#
# The places clicked and probed are offsets in the window at its first size
# (1000 x 700), read from its own screenshots; a layout change that moves
# them fails here with the screenshot of the step left behind.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ "${1:-}" = --inside ]; then
  shift
  EXE="$1" SHOTS="$2" PREFIX_TEMP="$3" QUARANTINE="$4"
  fail() {
    echo "brenvo.exe under Wine: $*" >&2
    [ -n "${LAST_SHOT:-}" ] && echo "  last screenshot: $LAST_SHOT" >&2
    exit 1
  }
  wine "$EXE" >"$SHOTS/wine.log" 2>&1 &
  # xdotool exits on the first X error, and Wine's short-lived windows give
  # one whenever a window goes away between being listed and being read, so
  # each search is a fresh try until the limit.
  window=""
  limit=$((SECONDS + 90))
  until window="$(xdotool search --onlyvisible --name '^Brenvo$' 2>/dev/null | head -n 1)" && [ -n "$window" ]; do
    [ "$SECONDS" -lt "$limit" ] || fail "no window named Brenvo within 90 s (wine's output: $SHOTS/wine.log)"
    sleep 1
  done
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" = 1000 ] && [ "$HEIGHT" = 700 ] || fail "the window is ${WIDTH}x$HEIGHT, not 1000x700"
  WX="$X" WY="$Y"

  shot() {  # shot NAME: the window's part of the screen
    LAST_SHOT="$SHOTS/$1.png"
    import -window root -crop "1000x700+$WX+$WY" +repage "$LAST_SHOT"
  }
  pixel() { convert "$LAST_SHOT" -format "%[hex:u.p{$1,$2}]" info:; }
  # near X Y RRGGBB: the pixel is that colour within 6 in each channel.
  near() {
    local got want="$3" i
    got="$(pixel "$1" "$2")"
    for i in 0 2 4; do
      local d=$((16#${got:$i:2} - 16#${want:$i:2}))
      [ "${d#-}" -le 6 ] || return 1
    done
  }
  # text X Y W H: what OCR reads in that part of the last screenshot.
  text() {
    convert "$LAST_SHOT" -crop "${3}x${4}+$1+$2" +repage -resize 300% -colorspace Gray "$SHOTS/ocr.png"
    tesseract "$SHOTS/ocr.png" - 2>/dev/null
  }
  # until SECONDS NAME CHECK...: takes screenshots until the check holds.
  until_shown() {
    local limit=$((SECONDS + $1)) name="$2"
    shift 2
    while :; do
      shot "$name"
      "$@" && return 0
      [ "$SECONDS" -lt "$limit" ] || return 1
      sleep 1
    done
  }
  click() { xdotool mousemove "$((WX + $1))" "$((WY + $2))" click 1; }

  overview_drawn() {
    near 360 140 ffffff &&  # the memory figure's card
      near 460 370 f5f8ff &&  # the memory release card
      near 360 408 2563eb &&  # its button
      near 620 80 f7fafc &&  # the page's panel
      near 57 171 2563eb  # the selected navigation row's icon
  }
  until_shown 60 overview overview_drawn || fail "the overview's colours are not where they belong"
  labels="$(text 0 0 1000 260)"
  for want in Brenvo CPU GPU; do
    grep -q "$want" <<<"$labels" || fail "the overview shows no \"$want\" (OCR read: $labels)"
  done

  # 清理加速, then the junk card's 开始扫描.
  click 130 310
  until_shown 20 clean_hub near 305 178 fff4de  # the junk card's icon tile || fail "the clean hub did not open"
  click 340 240
  junk_row() { near 330 262 eaf1ff; }  # the result row's icon tile
  until_shown 60 junk_results junk_row || fail "the junk scan listed no location"
  found="$(text 100 60 900 230)"
  grep -q "410.16 KB" <<<"$found" || fail "the scan did not find the fixture's 420,000 bytes (OCR read: $found)"
  click 298 144  # 全选
  # The button takes clicks only once it is drawn enabled; on a loaded
  # machine that can be seconds after the click on 全选.
  selected() {
    near 600 250 f5f8ff &&  # the selected row's tint
      near 880 144 5b687a  # 批量清理's icon, dark when enabled
  }
  until_shown 20 junk_selected selected || fail "全选 did not select the location and enable 批量清理"
  click 910 144  # 批量清理
  for _ in $(seq 60); do
    [ "$(cat "$QUARANTINE"/junk-clean/*/manifest.jsonl 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 1
  done
  shot junk_cleaned

  # 软件卸载: the list of the Uninstall keys.
  click 130 378
  listed() { text 270 230 700 200 | tr '\n' ' ' | grep -q "Orbit Editor.*Lattice Viewer\|Lattice Viewer.*Orbit Editor"; }
  until_shown 60 software listed || fail "the software list does not show the fixture's programs"
  programs="$(text 270 230 700 300)"
  for want in "4.2.1" "Fixture Works" 'C:\\Program Files\\Orbit Editor'; do
    grep -q "$want" <<<"$programs" || fail "the software list shows no \"$want\" (OCR read: $programs)"
  done
  for hidden in "Pinned Runtime" "Nowhere Tool"; do
    if grep -q "$hidden" <<<"$programs"; then fail "the software list shows \"$hidden\", which cannot be uninstalled"; fi
  done
  exit 0
fi

if [ "${1:-}" != --loopback ]; then
  EXE="$(realpath "$1")"
  SHOTS="$(realpath -m "${2:-$(dirname "$EXE")/../wine-window-test}")"
  for p in xvfb xdotool imagemagick tesseract-ocr; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="${missing:-} $p"
  done
  if [ -n "${missing:-}" ]; then
    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
  fi
  # The rest, Wine and the screen included, in a network that holds only
  # loopback: a lookup the program makes fails the test there.
  exec bash "$HERE/../../scripts/loopback_only.sh" bash "${BASH_SOURCE[0]}" --loopback "$EXE" "$SHOTS"
fi
EXE="$2" SHOTS="$3"
# The helper programs of the Windows build (cmake/windows.cmake) beside app/.
TOOLS="$(dirname "$EXE")/../wine-tools"
source "$HERE/../../scripts/wine_prefix.sh"
rm -rf "$SHOTS"
mkdir -p "$SHOTS"
prefix="$(mktemp -d)"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_prefix_init >/dev/null 2>&1
wine reg import "$HERE/uninstall.reg" >/dev/null 2>&1 || { echo "reg.exe import of the fixture keys failed" >&2; exit 1; }
# What the shell shows of the program before it runs: its icon, version
# information and manifest, as the system reads them.
wine "$TOOLS/exe_resources_check.exe" "$EXE" || { echo "brenvo.exe's resources are not as built" >&2; exit 1; }
# The prefix's desktop was started without a display: the program's own start
# under Xvfb brings up one that has it.
wineserver -k 2>/dev/null || true
wineserver -w

user_dir="$prefix/drive_c/users/$(id -un)"
temp="$user_dir/AppData/Local/Temp"
quarantine="$user_dir/AppData/Local/brenvo/safety/quarantine"
mkdir -p "$temp/fixture-cache" "$user_dir/AppData/Roaming/brenvo"
head -c 300000 /dev/urandom >"$temp/fixture-a.tmp"
head -c 120000 /dev/urandom >"$temp/fixture-cache/b.log"
declare -A sums=(
  ['C:\users\'"$(id -un)"'\AppData\Local\Temp\fixture-a.tmp']="$(sha256sum <"$temp/fixture-a.tmp" | cut -d' ' -f1)"
  ['C:\users\'"$(id -un)"'\AppData\Local\Temp\fixture-cache\b.log']="$(sha256sum <"$temp/fixture-cache/b.log" | cut -d' ' -f1)"
)
cat >"$user_dir/AppData/Roaming/brenvo/settings.json" <<'JSON'
{"auto_release_enabled": false, "auto_release_threshold": 82, "dark_mode": false, "minimize_to_tray": false,
 "launch_on_startup": false, "dns_preset": "Auto", "dns_custom_primary": "1.1.1.1",
 "dns_custom_secondary": "1.0.0.1", "page": "Dashboard"}
JSON

# BRENVO_X_DISPLAY names the screen's number where runs share the machine.
screen=(-a)
if [ -n "${BRENVO_X_DISPLAY:-}" ]; then screen=(-n "${BRENVO_X_DISPLAY#:}"); fi
xvfb-run "${screen[@]}" -s "-screen 0 1280x800x24" bash "${BASH_SOURCE[0]}" --inside "$EXE" "$SHOTS" "$temp" "$quarantine"

# The user's folders stayed the prefix's own: nothing led the program to
# the machine's files.
links="$(wine_prefix_links_out)"
[ -z "$links" ] || { echo "the prefix's user folders lead out of it:" >&2; echo "$links" >&2; exit 1; }

# The junk clean moved both files into one quarantine folder, whole, and
# wrote a manifest line for each.
[ ! -e "$temp/fixture-a.tmp" ] && [ ! -e "$temp/fixture-cache/b.log" ] ||
  { echo "the junk clean left fixture files in %TEMP%" >&2; exit 1; }
manifests=("$quarantine"/junk-clean/*/manifest.jsonl)
[ "${#manifests[@]}" = 1 ] && [ -f "${manifests[0]}" ] || { echo "expected one junk-clean manifest, found: ${manifests[*]}" >&2; exit 1; }
[ "$(wc -l <"${manifests[0]}")" = 2 ] || { echo "the manifest has not two lines:" >&2; cat "${manifests[0]}" >&2; exit 1; }
# The manifest names files by their Windows paths.
windows_to_local() {
  local p="${1#C:\\}"
  printf '%s/drive_c/%s' "$prefix" "${p//\\//}"
}
for original in "${!sums[@]}"; do
  line="$(grep -F "\"original_path\":\"${original//\\/\\\\}\"" "${manifests[0]}")" ||
    { echo "no manifest line for $original" >&2; cat "${manifests[0]}" >&2; exit 1; }
  kept="$(sed -e 's/.*"quarantine_path":"\([^"]*\)".*/\1/' -e 's/\\\\/\\/g' <<<"$line")"
  [ "$(sha256sum <"$(windows_to_local "$kept")" | cut -d' ' -f1)" = "${sums[$original]}" ] ||
    { echo "the quarantined copy of $original differs from it" >&2; exit 1; }
  grep -q '"kind":"junk-clean"' <<<"$line" || { echo "manifest line of another kind: $line" >&2; exit 1; }
done
echo "brenvo.exe under Wine: overview drawn, junk clean into the quarantine, software list from reg.exe import ($SHOTS)"
