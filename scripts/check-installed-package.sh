#!/usr/bin/env bash
# Runs inside the clean Debian system of scripts/test-package.sh, as root.
#   check-installed-package.sh installed <multiarch>  the package's files, ldd, --version
#   check-installed-package.sh window                 the installed program's window
#   check-installed-package.sh purged <file list>     nothing of the package left
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

check_installed() {
  local multiarch="$1" lib="/usr/lib/$1/tonwick"
  # What the package promises: kind, path, what it is.
  local table=(
    "exe  $lib/tonwick                                              the program"
    "link /usr/bin/tonwick                                          the command, a link to the program"
    "file $lib/libtonwick-linux-midi.so                             the MIDI module, beside the program"
    "file $lib/libtonwick-linux-midi-input.so                       the MIDI input module, beside the program"
    "file $lib/tdhao.txt                                            data: the key map"
    "file $lib/genmidi.txt                                          data: the instrument names"
    "file $lib/haap.txt                                             data: the song"
    "file /usr/share/applications/tonwick.desktop                   the menu entry"
    "file /usr/share/metainfo/io.github.tonwick.Tonwick.metainfo.xml AppStream metadata"
    "file /usr/share/icons/hicolor/48x48/apps/tonwick.png           icon 48 px"
    "file /usr/share/icons/hicolor/64x64/apps/tonwick.png           icon 64 px"
    "file /usr/share/icons/hicolor/128x128/apps/tonwick.png         icon 128 px"
    "file /usr/share/icons/hicolor/256x256/apps/tonwick.png         icon 256 px"
    "file /usr/share/icons/hicolor/scalable/apps/tonwick.svg        icon, scalable"
    "file /usr/share/man/man1/tonwick.1.gz                          the man page"
    "file /usr/share/doc/tonwick/copyright                          the licences"
    "file /usr/share/doc/tonwick/changelog.Debian.gz                the changelog"
  )
  local row kind path what bad=0
  printf '%-4s  %-66s  %s\n' "ok?" "path" "what"
  for row in "${table[@]}"; do
    read -r kind path what <<<"$row"
    local ok=no
    case "$kind" in
      exe) [[ -f "$path" && -x "$path" && ! -L "$path" ]] && ok=yes ;;
      link) [[ -L "$path" && "$(readlink -f "$path")" == "$lib/tonwick" ]] && ok=yes ;;
      file) [[ -f "$path" && -s "$path" ]] && ok=yes ;;
    esac
    printf '%-4s  %-66s  %s\n' "$ok" "$path" "$what"
    [[ "$ok" == yes ]] || bad=1
  done
  ((bad == 0)) || fail "files the package promises are missing"

  local binary missing
  for binary in "$lib/tonwick" "$lib/libtonwick-linux-midi.so" "$lib/libtonwick-linux-midi-input.so"; do
    missing="$(ldd "$binary" | grep 'not found' || true)"
    [[ -z "$missing" ]] || fail "ldd $binary: $missing"
    echo "ldd $binary: $(ldd "$binary" | wc -l) libraries, all found"
  done

  local version
  version="$(env -u DISPLAY tonwick --version)"
  echo "tonwick --version: $version"
  [[ "$version" == "tonwick 1.0" ]] || fail "tonwick --version printed '$version'"
}

# The installed command (the link in /usr/bin) under Xvfb: its window must
# map with its caption, and the MIDI module must load from beside the
# program. Where Xvfb cannot run, the program runs offscreen and must be
# alive after 5 s.
check_window() {
  local display="" i state="" module=no
  xvfb="" program=""
  # Whatever happens, nothing started here outlives the check (mmdebstrap
  # waits for every process that holds its hook's output).
  trap 'kill $program $xvfb 2>/dev/null; true' EXIT
  # The X server picks a free display itself: the chroot shares the host's
  # abstract socket namespace, where a display number may be taken.
  exec 3>/tmp/xvfb.display
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
  xvfb=$!
  exec 3>&-
  for ((i = 0; i < 100; i++)); do
    display="$(head -n 1 /tmp/xvfb.display)"
    [[ -n "$display" ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -n "$display" ]] && kill -0 "$xvfb" 2>/dev/null; then
    # As a user starts it: on the X display (scripts/test.sh exports offscreen).
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    export DISPLAY=":$display"
    tonwick >/tmp/tonwick.log 2>&1 &
    program=$!
    for ((i = 0; i < 200; i++)); do
      state="$(xwininfo -name Tonwick1.0 2>/dev/null | sed -n 's/.*Map State: //p' || true)"
      [[ "$state" == IsViewable ]] && break
      kill -0 "$program" 2>/dev/null || break
      sleep 0.1
    done
    # The module loads from beside the program once the window is shown.
    for ((i = 0; i < 100; i++)); do
      if grep -q "/usr/lib/.*/tonwick/libtonwick-linux-midi.so" "/proc/$program/maps" 2>/dev/null; then
        module=yes
        break
      fi
      sleep 0.1
    done
    echo "Top-level windows on $DISPLAY:"
    xwininfo -root -children 2>/dev/null | grep '"' || true
    [[ "$state" == IsViewable ]] || { cat /tmp/tonwick.log >&2; fail "no mapped window \"Tonwick1.0\" under Xvfb"; }
    [[ "$module" == yes ]] || { cat /tmp/tonwick.log >&2; fail "the MIDI module was not loaded from beside the program"; }
    kill -0 "$program" 2>/dev/null || fail "the program ended"
    echo "window check (Xvfb): \"Tonwick1.0\" mapped (IsViewable); the MIDI module loaded from /usr/lib/<multiarch>/tonwick"
  else
    echo "Xvfb could not run here ($(tail -n 1 /tmp/xvfb.log)): checking offscreen instead"
    QT_QPA_PLATFORM=offscreen tonwick >/tmp/tonwick.log 2>&1 &
    program=$!
    sleep 5
    kill -0 "$program" 2>/dev/null || { cat /tmp/tonwick.log >&2; fail "the program ended within 5 s offscreen"; }
    echo "window check (offscreen): the program was alive after 5 s"
  fi
}

# Every file of the package is gone; a directory may stay only when another
# package owns it.
check_purged() {
  local list="$1" path left=0
  if dpkg-query -W -f='${Status}' tonwick 2>/dev/null | grep -q .; then
    fail "dpkg still knows tonwick: $(dpkg-query -W -f='${Status}' tonwick)"
  fi
  while IFS= read -r path; do
    [[ -z "$path" || "$path" == /. ]] && continue
    if [[ -d "$path" && ! -L "$path" ]]; then
      dpkg-query -S "$path" >/dev/null 2>&1 && continue
      echo "left behind: $path/" >&2
      left=1
    elif [[ -e "$path" || -L "$path" ]]; then
      echo "left behind: $path" >&2
      left=1
    fi
  done <"$list"
  compgen -G "/var/lib/dpkg/info/tonwick.*" >/dev/null && { echo "left behind: /var/lib/dpkg/info/tonwick.*" >&2; left=1; }
  ((left == 0)) || fail "the purge left files behind"
  echo "purge: none of the package's $(wc -l <"$list") paths is left"
}

case "${1:-}" in
  installed) check_installed "$2" ;;
  window) check_window ;;
  purged) check_purged "$2" ;;
  *) fail "usage: $0 installed <multiarch> | window | purged <file list>" ;;
esac
