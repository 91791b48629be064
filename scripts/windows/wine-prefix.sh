# Functions for a throw-away Wine prefix, sourced by scripts/test-windows.sh.
# Wine's own output never reaches the log.

# Creates the prefix in $1 and keeps Wine's services running until
# stop_wine_prefix: without one persistent server, started before anything
# else, and one program kept idle, each run waits for the server to shut down
# or ctest waits on pipes that Wine's services inherited.
start_wine_prefix() {
  wine_root="$1"
  export WINEPREFIX="$wine_root/wine"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  wineserver -p >/dev/null 2>&1
  wineboot --init >/dev/null 2>&1
  # No sound device here: an empty driver list keeps Wine's ALSA driver quiet.
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "" /f >/dev/null 2>&1
  wine cmd /c exit >/dev/null 2>&1
  mkfifo "$wine_root/idle"
  wine cmd /c pause <"$wine_root/idle" >/dev/null 2>&1 &
  exec 3>"$wine_root/idle"
}

stop_wine_prefix() {
  # Only a prefix of our own: never the user's.
  [[ -n "${wine_root:-}" ]] || return 0
  exec 3>&- || true
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
}

# Imports a registry file written here in UTF-8 (regedit reads UTF-16).
import_registry() {
  local file="$wine_root/import.reg"
  { printf '\xff\xfe'; printf 'Windows Registry Editor Version 5.00\r\n\r\n%s\r\n' "$1" | iconv -f UTF-8 -t UTF-16LE; } >"$file"
  wine regedit /S "$(winepath -w "$file" 2>/dev/null)" >/dev/null 2>&1
}

# Stands in for a Chinese Windows: Debian's WenQuanYi Zen Hei in the prefix's
# Fonts folder under the names of Windows' Chinese faces. Its Mono face has
# SimHei's and SimSun's half-width Latin letters. Text is smoothed as
# Windows does by default.
install_chinese_fonts() {
  cp /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/"
  local mono='"WenQuanYi Zen Hei Mono"' proportional='"WenQuanYi Zen Hei"'
  import_registry "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
\"SimHei\"=$mono
\"黑体\"=$mono
\"SimSun\"=$mono
\"宋体\"=$mono
\"NSimSun\"=$mono
\"Microsoft YaHei\"=$proportional
\"微软雅黑\"=$proportional

[HKEY_CURRENT_USER\\Control Panel\\Desktop]
\"FontSmoothing\"=\"2\"
\"FontSmoothingType\"=dword:00000002
\"FontSmoothingGamma\"=dword:00000578
\"FontSmoothingOrientation\"=dword:00000001"
}

# Makes the test-only MIDI driver ($1, winetestmidi.drv) Wine's sound driver
# for every program of the prefix: two MIDI devices behind the mapper, and
# no audio endpoint (Wine's winmm takes the one driver mmdevapi would, so
# the two cannot be had together).
install_test_midi_driver() {
  cp "$1" "$WINEPREFIX/drive_c/windows/system32/winetestmidi.drv"
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d testmidi /f >/dev/null 2>&1
}

remove_test_midi_driver() {
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "" /f >/dev/null 2>&1
  rm -f "$WINEPREFIX/drive_c/windows/system32/winetestmidi.drv"
}
