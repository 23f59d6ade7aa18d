#!/usr/bin/env bash
# brenvo.exe under Wine, driven as a person drives it: a fresh prefix, Wine's
# X11 driver on an Xvfb screen of its own, clicks and screenshots from
# outside the program, in a network that holds only loopback. Before the
# start it checks the program's resources as the system reads them; then
# that the overview is drawn (colours at known places, texts read back by
# OCR), its tray icon (drawn from the program's own icon resource: the
# program started is a copy whose icon images are painted in a marker
# colour), and every path that differs on Windows, each checked in the prefix:
#   - a junk clean of a fixture %TEMP% (the files in the quarantine, byte for
#     byte, with their manifest lines);
#   - the software list of Uninstall keys that Wine's own `reg.exe import`
#     wrote, and the uninstall of one program with its own uninstaller (a
#     mingw-built one that removes its key and install folder and leaves a
#     folder in %APPDATA%), then the clean of that residue into the quarantine;
#   - the registry scan and clean of stale Uninstall keys of HKCU, HKLM and
#     HKLM's 32-bit view (each exported by the system's reg.exe first, then
#     gone), and each backup, imported as it is, bringing its key back into
#     its own view;
#   - the switch of a machine Run value off and on again, which goes through
#     the elevated helper (its StartupApproved state in HKLM);
#   - start with Windows on and off (the Run value and settings.json).
#
#   tests/wine/brenvo_exe_test.sh build-win/app/brenvo.exe [screenshot-dir]
#
# The places clicked and probed are offsets in the window at its first size
# (1000 x 700), read from its own screenshots; a layout change that moves
# them fails here with the screenshot of the step left behind. Every click
# waits for the state it depends on to be drawn (or written), never for a
# fixed time, so a loaded machine only makes it slower.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# reg_data KEY NAME [/reg:32]: the data of a registry value as `reg query`
# prints it; fails when the value is not there.
reg_data() {
  local out
  out="$(wine reg query "$1" /v "$2" ${3:-} 2>/dev/null | tr -d '\r')" || return 1
  sed -n "s/^ *$2 *REG_[A-Z_]* *//p" <<<"$out" | grep . || return 1
}
files_in() { find "$1" -type f 2>/dev/null | wc -l; }
# settled_lines FILE...: the manifest lines of items that have moved. Each
# item's line is written first ending in "state":"pending", and the line
# without a state follows once the item is in the quarantine.
settled_lines() { cat "$@" 2>/dev/null | grep -vc '"state":'; }
# uninstall_entries HIVE [/reg:32]: the names of the Uninstall key's subkeys.
uninstall_entries() {
  wine reg query "$1\\$UNINSTALL" ${2:-} 2>/dev/null | tr -d '\r' | sed -n 's/^.*\\Uninstall\\//p'
}
RUN='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
APPROVED='HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'
USER_RUN='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
UNINSTALL='Software\Microsoft\Windows\CurrentVersion\Uninstall'

if [ "${1:-}" = --inside ]; then
  fail() {
    echo "brenvo.exe under Wine: $*" >&2
    [ -n "${LAST_SHOT:-}" ] && echo "  last screenshot: $LAST_SHOT" >&2
    exit 1
  }
  started=$SECONDS
  # step NAME: the time of each step, for the summary at the end.
  step_at=$SECONDS
  step() {
    echo "$1 $((SECONDS - step_at)) s" >>"$SHOTS/steps.txt"
    step_at=$SECONDS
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
  # text X Y W H: what OCR reads in that part of the last screenshot. On one
  # thread: tesseract's threads wait for each other by spinning, which on a
  # busy machine turned a read of two seconds into one of a minute and more.
  text() {
    convert "$LAST_SHOT" -crop "${3}x${4}+$1+$2" +repage -resize 300% -colorspace Gray "$SHOTS/ocr.png"
    OMP_THREAD_LIMIT=1 tesseract "$SHOTS/ocr.png" - 2>/dev/null
  }
  # until_shown SECONDS NAME CHECK...: takes screenshots until the check holds.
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
  # until_true SECONDS CHECK...: the same for a state outside the window.
  until_true() {
    local limit=$((SECONDS + $1))
    shift
    until "$@"; do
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
  step "window shown"

  # The tray icon, in the notification area Wine shows in a window of its own
  # where the screen has none: the program's icon resource 1, so the marker
  # colour of the copy started, not the logo image built in beside it.
  tray=""
  tray_shown() {
    tray="$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -n 1)" && [ -n "$tray" ]
  }
  until_true 30 tray_shown || fail "no notification area with the program's icon within 30 s"
  marker_pixels() {
    local geometry
    geometry="$(xdotool getwindowgeometry --shell "$tray" 2>/dev/null)" || return 1
    eval "$geometry"
    LAST_SHOT="$SHOTS/tray.png"
    import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$LAST_SHOT"
    # 16 x 16 pixels and more; the logo has none of this colour.
    [ "$(convert "$LAST_SHOT" -fill black -fuzz 8% +opaque "#$TRAY_MARKER" -fill white -opaque "#$TRAY_MARKER" \
      -format '%[fx:int(mean*w*h+0.5)]' info:)" -ge 200 ]
  }
  until_true 20 marker_pixels || fail "the tray icon is not the program's icon resource (no #$TRAY_MARKER there)"
  step "tray icon"

  # 清理加速, then the junk card's 开始扫描.
  hub_shown() { near 305 178 fff4de; }  # the junk card's icon tile
  click 130 310
  until_shown 20 clean_hub hub_shown || fail "the clean hub did not open"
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
  junk_moved() { [ "$(settled_lines "$QUARANTINE"/junk-clean/*/manifest.jsonl)" -ge 2 ]; }
  until_true 60 junk_moved || fail "the junk clean settled no two manifest lines"
  shot junk_cleaned
  step "junk clean"

  # 软件卸载: the list of the Uninstall keys. The three listed share an
  # InstallDate (registry.reg), so they stand in name order; without one the
  # key's write time decides, and an import that crossed a second on a loaded
  # machine put Scratch Pad above Orbit Editor and the click below on the wrong row.
  click 130 378
  listed() { text 270 230 700 300 | tr '\n' ' ' | grep -q "Lattice Viewer.*Orbit Editor.*Scratch Pad"; }
  until_shown 60 software listed || fail "the software list does not show the fixture's programs in order"
  programs="$(text 270 230 700 300)"
  for want in "4.2.1" "Fixture Works" 'C:\\Program Files\\Orbit Editor'; do
    grep -q "$want" <<<"$programs" || fail "the software list shows no \"$want\" (OCR read: $programs)"
  done
  for hidden in "Pinned Runtime" "Nowhere Tool" "Stale"; do
    if grep -q "$hidden" <<<"$programs"; then fail "the software list shows \"$hidden\", which cannot be uninstalled"; fi
  done
  step "software list"

  # Scratch Pad's 卸载: its uninstaller removes its key and install folder,
  # and the residue dialog offers the folder it left in %APPDATA%.
  text 330 430 300 30 | grep -q "Scratch Pad" || fail "the third row, whose 卸载 is clicked, is not Scratch Pad"
  click 887 465
  residue_offered() {
    near 697 489 2563eb &&  # 一键清理
      text 240 395 520 25 | grep -q 'Roaming.Scratch Pad'
  }
  until_shown 60 residue_dialog residue_offered || fail "no residue dialog naming %APPDATA%\\Scratch Pad after the uninstall"
  click 697 489  # 一键清理
  residue_moved() { [ "$(settled_lines "$QUARANTINE"/uninstall-residual/*/manifest.jsonl)" -ge 1 ]; }
  until_true 30 residue_moved || fail "the residue clean wrote no manifest"
  dialog_gone() { ! near 697 489 2563eb; }
  until_shown 20 residue_cleaned dialog_gone || fail "the residue dialog stayed open after the clean"
  step "uninstall and residue clean"

  # 清理加速, then the registry card's 开始扫描: the stale keys of the three
  # roots, and nothing else.
  click 130 310
  until_shown 20 clean_hub_again hub_shown || fail "the clean hub did not open again"
  click 680 240
  three_rows() { near 345 431 e69aa3 && ! near 345 519 e69aa3; }  # the third row's glyph, no fourth
  until_shown 60 registry_results three_rows || fail "the registry scan did not list three findings"
  findings="$(text 370 230 300 230 | tr '\n' ' ')"
  for want in "Stale Machine 32 *HKLM32" "Stale Machine 64 *HKLM64" "Stale Notes *HKCU"; do
    grep -q "$want" <<<"$findings" || fail "the registry scan does not list \"$want\" (OCR read: $findings)"
  done
  click 298 144  # 全选
  until_shown 20 registry_selected selected || fail "全选 did not select the findings and enable 清理选中"
  click 910 144  # 清理选中
  backups_written() { [ "$(files_in "$BACKUPS")" -ge 3 ]; }
  until_true 60 backups_written || fail "the registry clean wrote $(files_in "$BACKUPS") backups, not 3"
  rows_gone() { ! near 345 255 e69aa3; }
  until_shown 30 registry_cleaned rows_gone || fail "the cleaned findings are still listed"
  step "registry scan and clean"

  # 清理加速, then 加载启动项: the machine's Run value, switched off and on
  # through the elevated helper.
  click 130 310
  until_shown 20 clean_hub_startup hub_shown || fail "the clean hub did not open for the startup items"
  click 687 545
  # The row's glyph is drawn in the accent blue while the item is enabled.
  agent_listed() { near 305 263 2563eb && text 330 232 300 28 | grep -q "Fixture Agent"; }
  until_shown 60 startup_items agent_listed || fail "the startup items do not list Fixture Agent as enabled"
  click 830 284  # 禁用
  agent_off() { near 305 263 e5eaef; }
  until_shown 60 startup_disabled agent_off || fail "Fixture Agent was not shown disabled"
  state="$(reg_data "$APPROVED" "Fixture Agent")" || fail "no StartupApproved value of Fixture Agent in HKLM"
  [[ "$state" == 03000000* ]] && [ "${#state}" = 24 ] ||
    fail "the disabled state of Fixture Agent is $state, not 03000000 and a time"
  click 830 284  # 启用
  until_shown 60 startup_enabled agent_listed || fail "Fixture Agent was not shown enabled again"
  step "startup switch off and on"

  # The settings dialog's 开机自动启动, on and off. It is the dialog's first
  # switch: its track (grey while off) is looked for down the column it
  # stands in, so that the cards above it may change their height.
  first_switch_off() {
    local rows first last y
    rows="$(convert "$LAST_SHOT" -crop 1x240+832+330 +repage txt:- | awk -F'[,: ]+' '/#D7E1EB/ {print $2}')"
    [ -n "$rows" ] || return 1
    first="$(head -n 1 <<<"$rows")" last="$first"
    while read -r y; do
      [ "$y" -le $((last + 1)) ] || break
      last="$y"
    done <<<"$rows"
    SWITCH_Y=$((330 + (first + last) / 2))
    near 808 "$SWITCH_Y" ffffff  # the knob, at the left
  }
  switch_off() { near 808 "$SWITCH_Y" ffffff && near 832 "$SWITCH_Y" d7e1eb; }
  switch_on() { near 808 "$SWITCH_Y" 2563eb && near 832 "$SWITCH_Y" ffffff; }
  click 793 18
  until_shown 20 settings first_switch_off || fail "the settings dialog did not open with 开机自动启动 off"
  click 820 "$SWITCH_Y"
  until_shown 20 autostart_on switch_on || fail "开机自动启动 was not drawn on"
  run_value_is() { [ "$(reg_data "$USER_RUN" Brenvo)" = "\"$EXE_WINDOWS\"" ]; }
  until_true 20 run_value_is || fail "the Run value Brenvo is \"$(reg_data "$USER_RUN" Brenvo)\", not the program in quotes"
  saved() { grep -q "\"launch_on_startup\": $1," "$SETTINGS"; }
  until_true 20 saved true || fail "settings.json does not hold launch_on_startup true"
  click 820 "$SWITCH_Y"
  until_shown 20 autostart_off switch_off || fail "开机自动启动 was not drawn off again"
  until_true 20 saved false || fail "settings.json does not hold launch_on_startup false again"
  step "start with Windows on and off"
  echo "driving the window $((SECONDS - started)) s" >>"$SHOTS/steps.txt"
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
  # loopback: a lookup the program makes fails the test there; with the
  # kernel's address layout fixed, as for every Wine run (scripts/wine_run.sh).
  exec setarch "$(uname -m)" --addr-no-randomize \
    bash "$HERE/../../scripts/loopback_only.sh" bash "${BASH_SOURCE[0]}" --loopback "$EXE" "$SHOTS"
fi
EXE="$2" SHOTS="$3"
begun=$SECONDS
# The helper programs of the Windows build (cmake/windows.cmake) beside app/.
TOOLS="$(dirname "$EXE")/../wine-tools"
UNINSTALLER="$(dirname "$EXE")/../tests/child_programs/fake_uninstaller.exe"
[ -f "$UNINSTALLER" ] || { echo "no uninstaller fixture at $UNINSTALLER (scripts/windows_app.sh --build makes it)" >&2; exit 1; }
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
{ wine reg import "$HERE/registry.reg" && wine reg import "$HERE/registry-32.reg" /reg:32; } >/dev/null 2>&1 ||
  { echo "reg.exe import of the fixture keys failed" >&2; exit 1; }
# What the shell shows of the program before it runs: its icon, version
# information, manifest and their language, as the system reads them.
wine "$TOOLS/exe_resources_check.exe" "$EXE" || { echo "brenvo.exe's resources are not as built" >&2; exit 1; }
# The program started is a copy, installed as a user installs it, whose icon
# images are all of the marker colour: the tray then shows where its icon
# comes from.
TRAY_MARKER=00ff00
installed="$prefix/drive_c/Program Files/Brenvo/brenvo.exe"
mkdir -p "$(dirname "$installed")"
python3 "$HERE/mark_icon.py" "$EXE" "$installed" "$TRAY_MARKER"
EXE="$installed"
EXE_WINDOWS="$(winepath -w "$EXE" | tr -d '\r')"
# The prefix's desktop was started without a display: the program's own start
# under Xvfb brings up one that has it.
wineserver -k 2>/dev/null || true
wineserver -w
echo "prefix $((SECONDS - begun)) s" >"$SHOTS/steps.txt"

user="$(id -un)"
drive_c="$prefix/drive_c"
user_dir="$drive_c/users/$user"
temp="$user_dir/AppData/Local/Temp"
roaming="$user_dir/AppData/Roaming"
safety="$user_dir/AppData/Local/brenvo/safety"
quarantine="$safety/quarantine"
mkdir -p "$temp/fixture-cache" "$roaming/brenvo"
head -c 300000 /dev/urandom >"$temp/fixture-a.tmp"
head -c 120000 /dev/urandom >"$temp/fixture-cache/b.log"
declare -A sums=(
  ['C:\users\'"$user"'\AppData\Local\Temp\fixture-a.tmp']="$(sha256sum <"$temp/fixture-a.tmp" | cut -d' ' -f1)"
  ['C:\users\'"$user"'\AppData\Local\Temp\fixture-cache\b.log']="$(sha256sum <"$temp/fixture-cache/b.log" | cut -d' ' -f1)"
)
# Orbit Editor is installed (its folder is there: its key is not stale) and
# owns the machine's Run value; Scratch Pad has its own uninstaller, which
# leaves its notes in %APPDATA%.
mkdir -p "$drive_c/Program Files/Orbit Editor" "$drive_c/Program Files/Scratch Pad" "$roaming/Scratch Pad/drafts"
echo agent >"$drive_c/Program Files/Orbit Editor/agent.exe"
cp "$UNINSTALLER" "$drive_c/Program Files/Scratch Pad/unins000.exe"
head -c 5000 /dev/urandom >"$roaming/Scratch Pad/drafts/notes.txt"
notes_sum="$(sha256sum <"$roaming/Scratch Pad/drafts/notes.txt" | cut -d' ' -f1)"
cat >"$roaming/brenvo/settings.json" <<'JSON'
{"auto_release_enabled": false, "auto_release_threshold": 82, "dark_mode": false, "minimize_to_tray": false,
 "launch_on_startup": false, "dns_preset": "Auto", "dns_custom_primary": "1.1.1.1",
 "dns_custom_secondary": "1.0.0.1", "page": "Dashboard"}
JSON

# BRENVO_X_DISPLAY names the screen's number where runs share the machine.
screen=(-a)
if [ -n "${BRENVO_X_DISPLAY:-}" ]; then screen=(-n "${BRENVO_X_DISPLAY#:}"); fi
export EXE SHOTS EXE_WINDOWS TRAY_MARKER QUARANTINE="$quarantine" BACKUPS="$safety/registry-backups" \
  SETTINGS="$roaming/brenvo/settings.json"
xvfb-run "${screen[@]}" -s "-screen 0 1280x800x24" bash "${BASH_SOURCE[0]}" --inside
# What the program left, read from the prefix as the next start would find it.
wineserver -k 2>/dev/null || true
wineserver -w
checks_from=$SECONDS
bad() { echo "brenvo.exe under Wine: $*" >&2; exit 1; }

# The user's folders stayed the prefix's own: nothing led the program to
# the machine's files.
links="$(wine_prefix_links_out)"
[ -z "$links" ] || bad "the prefix's user folders lead out of it:"$'\n'"$links"

# windows_to_local PATH: the prefix's file of a Windows path on drive C.
windows_to_local() {
  local p="${1#C:\\}"
  printf '%s/drive_c/%s' "$prefix" "${p//\\//}"
}
# manifest_line FILE ORIGINAL KIND: the settled manifest line of ORIGINAL, of
# that kind, after its pending line.
manifest_line() {
  local lines line
  lines="$(grep -F "\"original_path\":\"${2//\\/\\\\}\"" "$1")" || { cat "$1" >&2; bad "no manifest line for $2"; }
  [ "$(wc -l <<<"$lines")" = 2 ] && grep -q '"state":"pending"' <<<"$(head -n1 <<<"$lines")" || {
    cat "$1" >&2
    bad "$2 has not its pending line and then its settled one"
  }
  line="$(tail -n1 <<<"$lines")"
  if grep -q '"state":' <<<"$line"; then cat "$1" >&2; bad "$2 was not settled: $line"; fi
  grep -q "\"kind\":\"$3\"" <<<"$line" || bad "manifest line of another kind than $3: $line"
  printf '%s' "$line"
}
kept_path() { sed -e 's/.*"quarantine_path":"\([^"]*\)".*/\1/' -e 's/\\\\/\\/g' <<<"$1"; }

# The junk clean moved both files into one quarantine folder, whole, and
# wrote a manifest line for each.
[ ! -e "$temp/fixture-a.tmp" ] && [ ! -e "$temp/fixture-cache/b.log" ] || bad "the junk clean left fixture files in %TEMP%"
manifests=("$quarantine"/junk-clean/*/manifest.jsonl)
[ "${#manifests[@]}" = 1 ] && [ -f "${manifests[0]}" ] || bad "expected one junk-clean manifest, found: ${manifests[*]}"
[ "$(settled_lines "${manifests[0]}")" = 2 ] && [ "$(wc -l <"${manifests[0]}")" = 4 ] ||
  { cat "${manifests[0]}" >&2; bad "the junk manifest has not two items, each pending and then settled"; }
for original in "${!sums[@]}"; do
  line="$(manifest_line "${manifests[0]}" "$original" junk-clean)"
  [ "$(sha256sum <"$(windows_to_local "$(kept_path "$line")")" | cut -d' ' -f1)" = "${sums[$original]}" ] ||
    bad "the quarantined copy of $original differs from it"
done

# The uninstaller removed Scratch Pad's key and folder; its notes went into
# the quarantine as a residue, whole.
[ ! -e "$drive_c/Program Files/Scratch Pad" ] || bad "the uninstaller left its install folder"
[ ! -e "$roaming/Scratch Pad" ] || bad "the residue clean left %APPDATA%\\Scratch Pad"
user_entries="$(uninstall_entries HKCU)"
machine_entries="$(uninstall_entries HKLM)"
machine32_entries="$(uninstall_entries HKLM /reg:32)"
if grep -qx ScratchPad <<<"$user_entries"; then bad "Scratch Pad's Uninstall key is still there"; fi
manifests=("$quarantine"/uninstall-residual/*/manifest.jsonl)
[ "${#manifests[@]}" = 1 ] && [ -f "${manifests[0]}" ] || bad "expected one residue manifest, found: ${manifests[*]}"
[ "$(settled_lines "${manifests[0]}")" = 1 ] && [ "$(wc -l <"${manifests[0]}")" = 2 ] ||
  { cat "${manifests[0]}" >&2; bad "the residue manifest has not one item, pending and then settled"; }
line="$(manifest_line "${manifests[0]}" "C:\\users\\$user\\AppData\\Roaming\\Scratch Pad" uninstall-residual)"
[ "$(sha256sum <"$(windows_to_local "$(kept_path "$line")")/drafts/notes.txt" | cut -d' ' -f1)" = "$notes_sum" ] ||
  bad "the quarantined residue does not hold the notes as they were"

# The registry clean: each stale key exported by reg.exe into a backup of its
# own, then gone; the keys of installed programs stay.
# root, key name, the key as its backup names it (the 32-bit view's by its
# path in the 64-bit view, which an import as it is writes into), the Uninstall
# key's entries there, display name
for key in "HKLM32|StaleMachine32|HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall|machine32_entries|Stale Machine 32" \
  "HKLM64|StaleMachine64|HKEY_LOCAL_MACHINE\\$UNINSTALL|machine_entries|Stale Machine 64" \
  "HKCU|StaleNotes|HKEY_CURRENT_USER\\$UNINSTALL|user_entries|Stale Notes"; do
  IFS='|' read -r root name named entries display <<<"$key"
  if grep -qx "$name" <<<"${!entries}"; then bad "$root's $name is still there"; fi
  backup=("$safety"/registry-backups/*/"$root-$name-"*.reg)
  [ "${#backup[@]}" = 1 ] && [ -f "${backup[0]}" ] || bad "expected one backup of $root's $name, found: ${backup[*]}"
  text="$(iconv -f UTF-16 -t UTF-8 "${backup[0]}" | tr -d '\r')"
  grep -qx "Windows Registry Editor Version 5.00" <<<"$text" && grep -qixF "[$named\\$name]" <<<"$text" &&
    grep -qxF "\"DisplayName\"=\"$display\"" <<<"$text" || bad "the backup of $root's $name is no export of it:"$'\n'"$text"
done
[ "$(files_in "$safety/registry-backups")" = 3 ] || bad "more backups than stale keys"
for kept in machine_entries:OrbitEditor machine_entries:PinnedRuntime machine_entries:NoUninstaller \
  user_entries:LatticeViewer; do
  entries="${kept%%:*}"
  grep -qx "${kept#*:}" <<<"${!entries}" || bad "the registry clean removed ${kept#*:}"
done

# Each backup restores as a user restores it: imported as it is, its key is
# back in the view it was taken from, and only there.
for key in "StaleMachine32|HKLM32" "StaleMachine64|HKLM64" "StaleNotes|HKCU"; do
  IFS='|' read -r name root <<<"$key"
  backup=("$safety"/registry-backups/*/"$root-$name-"*.reg)
  wine reg import "$(winepath -w "${backup[0]}" | tr -d '\r')" >/dev/null 2>&1 || bad "reg import of the backup of $root's $name failed"
done
user_entries="$(uninstall_entries HKCU)"
machine_entries="$(uninstall_entries HKLM)"
machine32_entries="$(uninstall_entries HKLM /reg:32)"
for restored in user_entries:StaleNotes machine_entries:StaleMachine64 machine32_entries:StaleMachine32; do
  for entries in user_entries machine_entries machine32_entries; do
    found=0
    grep -qx "${restored#*:}" <<<"${!entries}" && found=1
    want=0
    [ "$entries" = "${restored%%:*}" ] && want=1
    [ "$found" = "$want" ] || bad "the restored ${restored#*:} is $([ "$found" = 1 ] || echo "not ")in ${entries%_entries}'s Uninstall key"
  done
done
[ "$(reg_data "HKLM\\$UNINSTALL\\StaleMachine32" DisplayName /reg:32)" = "Stale Machine 32" ] ||
  bad "the restored StaleMachine32 lost its DisplayName"

# The machine's Run value is on again, written by the elevated helper, whose
# request and result are gone; the value itself never moved.
[ "$(reg_data "$APPROVED" "Fixture Agent")" = 020000000000000000000000 ] ||
  bad "Fixture Agent's StartupApproved value is \"$(reg_data "$APPROVED" "Fixture Agent")\", not enabled"
[ "$(reg_data "$RUN" "Fixture Agent")" = '"C:\Program Files\Orbit Editor\agent.exe" --tray' ] || bad "Fixture Agent's Run value changed"
[ -d "$safety/startup-requests" ] && [ -z "$(ls -A "$safety/startup-requests")" ] ||
  bad "the elevated exchange left no empty startup-requests folder: $(ls -A "$safety/startup-requests" 2>&1)"

# Start with Windows is off again: no Run value, and the settings say so.
if reg_data "$USER_RUN" Brenvo >/dev/null; then bad "the Run value Brenvo is still there"; fi
grep -q '"launch_on_startup": false,' "$roaming/brenvo/settings.json" || bad "settings.json does not hold launch_on_startup false"

echo "checks in the prefix $((SECONDS - checks_from)) s" >>"$SHOTS/steps.txt"
echo "brenvo.exe under Wine: resources, overview, tray icon, junk clean, software list, uninstall with residue" \
  "clean, registry clean of three roots and its backups restored, a machine startup switch through the elevated" \
  "helper, start with Windows on and off" \
  "in $((SECONDS - begun)) s ($SHOTS)"
sed 's/^/  /' "$SHOTS/steps.txt"
