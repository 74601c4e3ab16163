#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# window-shots.sh [BUILD_DIR]: pictures of silent's windows, taken under Xvfb.
#
# Runs real erase jobs in a sandbox (as run-example.sh does) on a virtual
# display and saves into BUILD_DIR/screenshots: the progress window mid-run
# and at the end, the waiting window of a second run, the confirmation
# dialog, the restart dialog of a file in use, and (from the dialog gallery)
# the error dialog, the automation window and a message box), and the helper
# library's windows from its own gallery (search window, stream finder,
# keeping window and question, message boxes, checklist, the cookie dialogs
# of Internet Explorer, Netscape and a browser named by the script, the
# messenger dialogs of both AOL families and their "no users" message), the
# descriptor dialogs from theirs (an options dialog with every kind of
# component, the standard area editor, the add-target, add-files,
# add-registry and new-area dialogs, the add-files dialog's message when no
# folder was given), the Privacy Guard window's pages and its question
# before areas are removed from its gallery, and the boxes of purgo's Privacy
# Guard window (the limited-account warning, the refused right), the
# permissions page as root, as an administrator and as a limited account
# with its dialogs, and purgo's
# main window from its own gallery (the list of a realistic tree in its four
# views, also with a dark palette, the welcome page, the entry password, the
# confirmation, the exception list, add by mask, the options dialog's pages,
# the security-level window, the method editor and its character table, the
# Erase Beyond Recovery window, the file search (also refusing a folder
# that is no full path), the list after a run that left one item),
# blankora's wizard from its own gallery (every page, the ask dialog after a
# disk and the disk viewer; as root over a scratch loop device it wipes),
# taken from the screen with openbox's title bars. Everything
# at 100 % and at 200 % scale
# (QT_SCALE_FACTOR=2), and with the German language file
# (share/velmar-purgo/language-de.lng) as language.lng; the progress window
# after Stop and after an item that could not be erased; silent's windows
# at 150 %; and, at 100 %, silent's windows again on a dark palette and
# with another font family.
# openbox gives the windows their title bars; the pictures hold the frame
# with the title bar (silent's windows through their frame window, the
# galleries' from the screen). OUT_DIR (second argument)
# takes the pictures instead of BUILD_DIR/screenshots. Look at every picture.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out="${2:-$build/screenshots}"
mkdir -p "$out"
for tool in Xvfb import xwininfo openbox; do
  command -v "$tool" >/dev/null || { echo "window-shots: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/velmar-purgo-shots.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$sandbox"
}
trap cleanup EXIT
export VP_REGISTRY_DIR="$sandbox/registry" XDG_DATA_HOME="$sandbox/xdg-data" XDG_CONFIG_HOME="$sandbox/xdg-config"
export XDG_CACHE_HOME="$sandbox/xdg-cache" XDG_RUNTIME_DIR="$sandbox/runtime" VP_FINAL_ACTIONS_RECORD="$sandbox/final"
mkdir -p "$VP_REGISTRY_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# A program tree per language: silent finds language.lng beside its bin folder.
tree_en="$build"
tree_de=""
if [ -f "$build/share/velmar-purgo/language-de.lng" ]; then
  tree_de="$sandbox/tree-de"
  mkdir -p "$tree_de/bin" "$tree_de/share"
  # The dialog gallery finds the helper library (its CHECKLIST) beside it,
  # silent its stream library.
  for f in silent window_gallery helper_window_gallery dialog_gallery guard_gallery purgo_gallery main_gallery disk_gallery libpurgodll.so libbackup.so; do
    [ ! -e "$build/bin/$f" ] || cp "$build/bin/$f" "$tree_de/bin/"
  done
  [ ! -d "$build/share/icons" ] || cp -r "$build/share/icons" "$tree_de/share/"
  cp -r "$build/share/velmar-purgo" "$tree_de/share/"
  cp "$build/share/velmar-purgo/language-de.lng" "$tree_de/share/velmar-purgo/language.lng"
fi

job() {  # job NAME OPTIONS TARGET-LINES...
  local name=$1 options=$2; shift 2
  {
    printf 'AREA   shots\n   CHECKED\n   FULLNAME "Screenshots"\n'
    for t in "$@"; do printf '   %s\n' "$t"; done
    printf 'ENDAREA\nDESCRIPTOR   shots\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\nENDDESCRIPTOR\n'
    printf 'USE_LOG 1\nLOGFILE "%s/%s.log"\nLOG_ERRORS_ONLY 0\nSAFEKEY 0\n%b' "$sandbox" "$name" "$options"
  } > "$sandbox/$name.wjb"
  echo "$sandbox/$name.wjb"
}

# The id of the top-level window whose name contains TEXT (waits up to 20 s).
window_id() {
  local text=$1 id=""
  for _ in $(seq 1 200); do
    id=$(LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null | grep -F "\"" | grep -F -- "$text" | grep -v 'has no name' | head -1 | awk '{print $1}')
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# The window manager's frame around window ID (its ancestor just below the
# root), so that the picture shows the title bar; ID itself without one.
frame_of() {
  local id=$1 parent
  for _ in 1 2 3 4 5 6; do
    parent=$(xwininfo -id "$id" -children 2>/dev/null | awk '/Parent window id:/ {print $4}')
    if [ -z "$parent" ] || xwininfo -id "$id" -children 2>/dev/null | grep -q 'Parent window id:.*(the root window)'; then
      echo "$id"; return 0
    fi
    id=$parent
  done
  echo "$id"
}

shoot() {  # shoot FILE TEXT
  local id
  if id=$(window_id "$2"); then
    sleep 0.5
    import -window "$(frame_of "$id")" "$out/$1.png" && echo "  $out/$1.png"
  else
    echo "  no window \"$2\" for $1" >&2
  fi
}

# A stopped run keeps its window open until Close is pressed; the pictures
# are taken, so the run is ended outright (it registered nothing: SAFEKEY 0).
stop_run() { kill -KILL "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

shots() {  # shots TREE SUFFIX CONFIRM-TITLE RESTART-TITLE WAIT-TITLE
  local tree=$1 sfx=$2 silent="$1/bin/silent"
  rm -rf "$sandbox/data"; mkdir -p "$sandbox/data/folder/sub"
  head -c $((256 << 20)) /dev/zero > "$sandbox/data/big.bin"
  printf 'hello\n' > "$sandbox/data/letter.txt"
  for i in 1 2 3; do printf 'x\n' > "$sandbox/data/folder/sub/f$i.txt"; done

  # The progress window mid-run: a long pass over a large file.
  local j; j=$(job long 'METHOD Gutmann.met\nSHOWCONFIRMATIONS 0\n' "USERTARGET  SINGLEFILE  \"$sandbox/data/big.bin\"")
  "$silent" "$j" > "$sandbox/long.out" 2>&1 & local first=$!; pids+=("$first")
  sleep 4
  shoot "progress-mid-run$sfx" "Velmar Purgo"
  # A second run meanwhile waits behind the first.
  local j2; j2=$(job second 'SHOWCONFIRMATIONS 0\n' "USERTARGET  SINGLEFILE  \"$sandbox/data/letter.txt\"")
  "$silent" "$j2" > /dev/null 2>&1 & local second=$!; pids+=("$second")
  shoot "waiting-window$sfx" "$5"
  stop_run "$second"; stop_run "$first"

  # Stop during a long pass: the bars stay where the work stopped.
  head -c $((512 << 20)) /dev/zero > "$sandbox/data/stop.bin"
  j=$(job stop 'METHOD Gutmann.met\nSHOWCONFIRMATIONS 0\nERASE_INTERRUPT 0\n' "USERTARGET  SINGLEFILE  \"$sandbox/data/stop.bin\"")
  "$silent" "$j" > /dev/null 2>&1 & first=$!; pids+=("$first")
  sleep 5
  kill -INT "$first" 2>/dev/null || true
  sleep 3
  shoot "progress-after-stop$sfx" "Velmar Purgo"
  stop_run "$first"

  # An item that could not be erased: a file that cannot be removed from
  # its folder (the folder is made immutable where the file system can).
  mkdir -p "$sandbox/data/kept"; printf 'secret\n' > "$sandbox/data/kept/left.txt"
  printf 'hello\n' > "$sandbox/data/gone.txt"
  chattr +i "$sandbox/data/kept/left.txt" 2>/dev/null || chmod 0 "$sandbox/data/kept"
  j=$(job failed 'SHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\n' "USERTARGET  SINGLEFILE  \"$sandbox/data/gone.txt\"" \
      "USERTARGET  SINGLEFILE  \"$sandbox/data/kept/left.txt\"")
  "$silent" "$j" > /dev/null 2>&1 & first=$!; pids+=("$first")
  sleep 5
  shoot "progress-after-failure$sfx" "Velmar Purgo"
  stop_run "$first"
  chattr -i "$sandbox/data/kept/left.txt" 2>/dev/null || true; chmod 755 "$sandbox/data/kept"

  # The end of a run: Close, the marks of the rows with work.
  j=$(job done 'SHOWCONFIRMATIONS 0\n' "USERTARGET  FOLDER  \"$sandbox/data/folder\"")
  "$silent" "$j" > /dev/null 2>&1 & first=$!; pids+=("$first")
  sleep 4
  shoot "progress-done$sfx" "Velmar Purgo"
  stop_run "$first"

  # The confirmation before a file is erased.
  j=$(job confirm 'SHOWCONFIRMATIONS 1\nFILECONF 1\n' "USERTARGET  SINGLEFILE  \"$sandbox/data/letter.txt\"")
  "$silent" "$j" > /dev/null 2>&1 & first=$!; pids+=("$first")
  sleep 3
  shoot "confirmation$sfx" "$3"
  stop_run "$first"

  # A file another program holds open for writing cannot be erased now.
  printf 'in use\n' > "$sandbox/data/inuse.log"
  (exec 3>>"$sandbox/data/inuse.log"; sleep 60) & local holder=$!; pids+=("$holder")
  j=$(job restart 'SHOWCONFIRMATIONS 0\nSLFILES 0\nNSLFILES 0\nAUTORESTART 0\n' \
      "USERTARGET  SINGLEFILE  \"$sandbox/data/inuse.log\"")
  "$silent" "$j" > /dev/null 2>&1 & first=$!; pids+=("$first")
  sleep 4
  shoot "restart-dialog$sfx" "$4"
  stop_run "$first"; stop_run "$holder"

  [ ! -x "$tree/bin/window_gallery" ] || "$tree/bin/window_gallery" "$out" "$tree/share/velmar-purgo/language.lng" "gallery-" > /dev/null
  [ ! -x "$tree/bin/helper_window_gallery" ] || "$tree/bin/helper_window_gallery" "$out" "$tree/share/velmar-purgo/language.lng" "helper-" > /dev/null
  [ ! -x "$tree/bin/dialog_gallery" ] || "$tree/bin/dialog_gallery" "$out" "$tree/share/velmar-purgo/language.lng" "dialog-" > /dev/null
  [ ! -x "$tree/bin/guard_gallery" ] || "$tree/bin/guard_gallery" "$out" "$tree/share/velmar-purgo/language.lng" "dialog-" > /dev/null
  [ ! -x "$tree/bin/purgo_gallery" ] || "$tree/bin/purgo_gallery" "$out" "$tree/share/velmar-purgo/language.lng" "dialog-" > /dev/null
  [ ! -x "$tree/bin/disk_gallery" ] || "$tree/bin/disk_gallery" "$out" "$tree/share/velmar-purgo/language.lng" "dialog-" > /dev/null
  # Dates and type names follow the locale, as on a German desktop.
  local locale=C.UTF-8
  case "$sfx" in -de*) locale=de_DE.UTF-8 ;; esac
  if [ -x "$tree/bin/main_gallery" ]; then
    LC_ALL=$locale "$tree/bin/main_gallery" "$out" "$tree/share/velmar-purgo/language.lng" "purgo-" > /dev/null
    LC_ALL=$locale "$tree/bin/main_gallery" "$out" "$tree/share/velmar-purgo/language.lng" "purgo-dark-" dark > /dev/null
  fi
  for f in "$out"/gallery-*.png "$out"/helper-*.png "$out"/dialog-*.png "$out"/purgo-*.png; do
    [ -f "$f" ] || continue
    case "$f" in *@*) continue ;; esac
    mv "$f" "${f%.png}$sfx.png"
  done
}

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 2400x1600x24 -noreset -nolisten tcp > "$sandbox/xvfb.log" 2>&1 & pids+=("$!")
export DISPLAY=$display
for _ in $(seq 1 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
# A window manager, so that the pictures taken from the screen have frames.
openbox > "$sandbox/openbox.log" 2>&1 & pids+=("$!")
sleep 1

echo "== screenshots in $out"
for scale in 1 2; do
  export QT_SCALE_FACTOR=$scale
  shots "$tree_en" "@${scale}x" "Confirmation" "could not be erased" "waiting"
  if [ -n "$tree_de" ]; then
    # German windows in a German locale: times and decimal marks follow it.
    saved_lang=${LANG:-}
    export LANG=de_DE.UTF-8
    shots "$tree_de" "-de@${scale}x" "Bestätigung" "nicht gelöscht" "warte"
    export LANG=$saved_lang
  fi
done

# Between the two: silent's windows at 150 %, where rounding of the scale
# shows first.
export QT_SCALE_FACTOR=1.5
shots "$tree_en" "@1.5x" "Confirmation" "could not be erased" "waiting"

# A dark desktop and another font family, silent's windows at 100 %.
export QT_SCALE_FACTOR=1
VP_LOOK_PALETTE=dark shots "$tree_en" "-dark@1x" "Confirmation" "could not be erased" "waiting"
# (grep -c reads all of fc-list: with pipefail an early exit of grep -q fails the test)
if [ "$(fc-list | grep -ci "Nimbus Sans")" -gt 0 ]; then
  mkdir -p "$sandbox/fontconf"
  cat > "$sandbox/fontconf/fonts.conf" <<'XML'
<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><include ignore_missing="yes">/etc/fonts/fonts.conf</include>
<alias binding="strong"><family>sans-serif</family><prefer><family>Nimbus Sans</family></prefer></alias>
<alias binding="strong"><family>DejaVu Sans</family><prefer><family>Nimbus Sans</family></prefer></alias>
</fontconfig>
XML
  FONTCONFIG_FILE="$sandbox/fontconf/fonts.conf" shots "$tree_en" "-urw@1x" "Confirmation" "could not be erased" "waiting"
fi
