# A fresh Wine prefix for a run of the Windows programs, sourced by the
# scripts that make one (the tests under Wine, the window's test, the
# screenshots).
#
# wine_prefix_init [wineboot options...]: sets up the prefix that WINEPREFIX
# names. Wine links the user's Desktop, Documents, Downloads, Music,
# Pictures, Videos and Templates to folders of the Linux home (the home
# itself where it has none of them); each such link becomes an empty folder
# of the prefix before any program starts, so that no scan or clean under
# Wine reaches the machine's own files through them.
#
# A fresh prefix's set-up has been seen to fail once ("could not load
# kernel32.dll") and work the next time, so a failed one starts again from
# an empty prefix, once.
wine_prefix_init() {
  wineboot --init "$@" || {
    [ -n "${WINEPREFIX:-}" ] || return
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX" && wineboot --init "$@"
  } || return
  wine_prefix_own_folders
}

wine_prefix_own_folders() {
  local users="$WINEPREFIX/drive_c/users" link
  [ -d "$users" ] || { echo "no prefix at $WINEPREFIX" >&2; return 1; }
  while IFS= read -r -d '' link; do
    rm "$link" && mkdir "$link" || return
  done < <(find "$users" -type l -print0)
}

# wine_prefix_links_out: the links under the prefix's user folders, one a
# line (none once wine_prefix_init has run, unless something made them anew).
wine_prefix_links_out() {
  find "$WINEPREFIX/drive_c/users" -type l
}
