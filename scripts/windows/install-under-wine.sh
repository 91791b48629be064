# Installs the NSIS installer silently under Wine into a folder with a
# Chinese name, plays the installed program, uninstalls silently and checks
# that nothing is left. Sourced by scripts/test-windows.sh after
# wine-prefix.sh and play-under-wine.sh.

# What the program needs beside it, as laid out by the install.
readonly ShippedFiles=(tonwick.exe tdhao.txt genmidi.txt haap.txt Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
  platforms/qwindows.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
  libfluidsynth-3.dll TimGM6mb.sf2 licenses/FluidSynth-LGPL-2.1.txt licenses/FluidSynth-source.txt
  licenses/TimGM6mb-copyright.txt)

# check_installer <installer.exe>
check_installer() {
  local installer="$1"
  # NSIS takes /D= unquoted only, and Wine quotes an argument with a blank:
  # a folder name without one.
  local target='C:\电子琴\Tonwick'
  local folder="$WINEPREFIX/drive_c/电子琴/Tonwick"
  local menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tonwick"
  local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tonwick'

  echo "Installing $(basename "$installer") silently into $target"
  wine "$(winepath -w "$installer" 2>/dev/null)" /S "/D=$target" >/dev/null 2>&1 ||
    { fail "the installer ended with exit code $?"; return 1; }
  local file
  for file in "${ShippedFiles[@]}" Uninstall.exe; do
    [[ -f "$folder/$file" ]] || { fail "not installed: $target\\$file"; return 1; }
  done
  echo "  ok: the program, its data files and DLLs are installed"
  [[ -f "$menu/Tonwick.lnk" ]] || { fail "no Start-menu shortcut at ${menu#"$WINEPREFIX/"}/Tonwick.lnk"; return 1; }
  echo "  ok: Start-menu shortcut"
  # Exported, as the console would show the Chinese name as question marks.
  local entry="$wine_root/uninstall-entry.reg"
  rm -f "$entry"
  wine reg export "$key" "$(winepath -w "$entry" 2>/dev/null)" >/dev/null 2>&1 || true
  local icon
  icon="$(iconv -f UTF-16 -t UTF-8 "$entry" 2>/dev/null | tr -d '\r' | grep '^"DisplayIcon"=')" || true
  [[ "$icon" == '"DisplayIcon"="C:\\电子琴\\Tonwick\\tonwick.exe"' ]] ||
    { fail "no Add/Remove entry with the program's icon: ${icon:-none}"; return 1; }
  echo "  ok: Add/Remove entry with the program's icon"

  play_program "$folder" || return 1

  echo "Uninstalling silently"
  # The uninstaller runs from a copy in the temporary folder and returns at once.
  wine "$target\\Uninstall.exe" /S >/dev/null 2>&1 || { fail "the uninstaller ended with exit code $?"; return 1; }
  for _ in $(seq 300); do
    [[ -e "$folder" ]] || break
    sleep 0.1
  done
  [[ ! -e "$folder" ]] || { fail "left after uninstalling: $(cd "$folder" && find . | head -n 5 | paste -sd ' ')"; return 1; }
  [[ -z "$(ls -A "$(dirname "$folder")")" ]] || { fail "left beside the install folder: $(ls -A "$(dirname "$folder")")"; return 1; }
  [[ ! -e "$menu" ]] || { fail "the Start-menu folder is left after uninstalling"; return 1; }
  if wine reg query "$key" >/dev/null 2>&1; then fail "the Add/Remove entry is left after uninstalling"; return 1; fi
  echo "  ok: uninstalled, nothing left"
}

# check_zip <zip>: the portable zip holds the same folder.
check_zip() {
  local listing file
  listing="$(unzip -Z1 "$1")"
  for file in "${ShippedFiles[@]}"; do
    grep -qx "[^/]*/$file" <<<"$listing" || { fail "not in $(basename "$1"): $file"; return 1; }
  done
  echo "  ok: $(basename "$1") holds the program, its data files and DLLs"
}
