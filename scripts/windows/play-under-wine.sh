# Plays tonwick.exe under Wine as a user would, from outside the process,
# with the test-only MIDI driver as the system's MIDI driver (see
# wine-prefix.sh). Sourced by scripts/test-windows.sh; needs an X display.

# Where the window's elements lie in its client area, in pixels (the window
# is laid out in twips, see Form1Layout.cpp): the central widget is 623x228
# under the menu bar.
readonly ClientHeight=228
readonly DeviceListAt="154 50"   # Frame1 (16,28) + ComDevies (44,12, 189x20)
readonly PowerAt="420 20"        # Command1 (396,12, 49x17)
readonly Key24At="240 152"       # Picture1 (8,92) + key 24's lower half (224..240, 60)
readonly PlayAt="344 20"         # Command2 (296,12, 97x17)
readonly InstrumentListAt="376 50" # Frame1 (16,28) + ComSounds (300,12, 121x20)

fail() {
  echo "FAIL: $*" >&2
  [[ -f "${driver_log:-}" ]] && { echo "What reached the driver:" >&2; sed 's/^/  /' "$driver_log" >&2; }
  # What the screen showed, for the failure's reader.
  if [[ -n "${DISPLAY:-}" ]] && import -window root "$build/failure.png" 2>/dev/null; then
    echo "The screen at the failure: $build/failure.png" >&2
  fi
  return 1
}

# Waits (up to 30 s) until the driver's log, past the lines earlier checks
# matched, holds `lines` in this order; `what` names the check.
expect_driver() {
  local what="$1"; shift
  local wanted last
  wanted="$(printf '%s\n' "$@")"
  for _ in $(seq 300); do
    if last="$(tail -n +$((matched + 1)) "$driver_log" | awk -v want="$wanted" '
        BEGIN { n = split(want, w, "\n"); if (w[n] == "") n--; i = 1 }
        i <= n && $0 == w[i] { i++; last = NR }
        END { if (i > n) print last; else exit 1 }')"; then
      matched=$((matched + last))
      echo "  ok: $what"
      return 0
    fi
    sleep 0.1
  done
  fail "$what: expected $(echo "$wanted" | paste -sd '|')"
}

# Clicks at `x y` of the window's client area.
click_at() {
  local x y
  read -r x y <<<"$1"
  xdotool mousemove --sync $((client_x + x)) $((client_y + y)) click 1
}

# With the test driver Wine has no audio endpoint, so the built-in
# synthesizer's open at start-up fails with one box (captioned like the
# window `$1`): waits for it and presses Return until it has gone (a key
# pressed while it takes the focus is lost).
dismiss_synthesizer_box() {
  local window="$1" box=""
  for _ in $(seq 300); do
    box="$(xdotool search --onlyvisible --name '^Tonwick1\.0$' 2>/dev/null | grep -vx "$window" | head -n 1)" || true
    [[ -n "$box" ]] && break
    sleep 0.1
  done
  [[ -n "$box" ]] || { fail "no box for the synthesizer without an audio endpoint"; return 1; }
  echo "  ok: without an audio endpoint the synthesizer's open shows one box"
  local tries
  for tries in $(seq 10); do
    sleep 0.5
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key Return
    sleep 1
    xdotool search --onlyvisible --name '^Tonwick1\.0$' 2>/dev/null | grep -qx "$box" || return 0
  done
  fail "the synthesizer's box is still there after ten presses of Return"
}

# play_program <folder of tonwick.exe>
play_program() {
  local folder="$1"
  driver_log="$wine_root/driver.log"
  matched=0
  : >"$driver_log"
  local exe
  exe="$(winepath -w "$folder/tonwick.exe" 2>/dev/null)"
  echo "Starting $exe under Wine"
  # On the real Windows platform, whatever the tests' environment says.
  env -u QT_QPA_PLATFORM TONWICK_TEST_DRIVER_LOG="$(winepath -w "$driver_log" 2>/dev/null)" wine "$exe" >/dev/null 2>&1 &
  local program=$!

  local window
  window="$(timeout 60 xdotool search --sync --onlyvisible --name '^Tonwick1\.0$' 2>/dev/null | head -n 1)" ||
    { kill "$program" 2>/dev/null; fail "no window captioned Tonwick1.0 within 60 s"; return 1; }
  echo "  ok: the window maps with the caption Tonwick1.0"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  client_x=$X
  client_y=$((Y + HEIGHT - ClientHeight))

  # The built-in synthesizer opens at start-up: nothing reaches the driver.
  dismiss_synthesizer_box "$window" || return 1
  # The device list: the synthesizer, the mapper, then the driver's two
  # devices. The mapper opens the driver's first device; each later choice
  # releases the sounding note and closes the device before the next opens;
  # a fourth step down finds no fifth entry. The first choice waits until the
  # box has gone.
  sleep 1
  click_at "$DeviceListAt"; sleep 1; xdotool key Down Return
  expect_driver "entry 1 of the device list is the mapper: the driver's device 0" "open 0" || return 1
  [[ "$(head -n 1 "$driver_log")" == "open 0" ]] ||
    { fail "the driver heard from the program before the mapper was chosen"; return 1; }

  click_at "$Key24At"
  expect_driver "a click on key 24 sounds note 60 at velocity 63" "data 0 3f3c90" || return 1
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key 1
  expect_driver "typed 1 (slot 2) sounds key 17, note 53" "data 0 3f3590" || return 1

  click_at "$DeviceListAt"; sleep 0.5; xdotool key Down Return
  expect_driver "entry 2 of the device list is the driver's device 0" "data 0 003580" "close 0" "open 0" || return 1
  click_at "$DeviceListAt"; sleep 0.5; xdotool key Down Return
  expect_driver "entry 3 is the driver's device 1" "close 0" "open 1" || return 1
  click_at "$DeviceListAt"; sleep 0.5; xdotool key Down Return
  click_at "$Key24At"
  expect_driver "there is no entry 4: device 1 still plays" "data 1 3f3c90" || return 1

  click_at "$PowerAt"
  expect_driver "Power releases the sounding note and closes the device" "data 1 003c80" "close 1" || return 1
  local code=0
  timeout 30 tail --pid="$program" -f /dev/null || { kill "$program" 2>/dev/null; fail "still running 30 s after Power"; return 1; }
  wait "$program" || code=$?
  [[ $code -eq 0 ]] || { fail "the program ended with exit code $code"; return 1; }
  echo "  ok: the program ends with exit code 0"
}

# song_clock_figure <folder of tonwick.exe> <alone|popup>: plays the song
# with every short message stamped by the driver; "popup" keeps the
# instrument list open and walks it with the arrow keys all through the song.
# Play opens the built-in synthesizer, which has no audio endpoint with the
# test driver: once its box has gone, the mapper is chosen and the rest of the
# song reaches the driver. Prints the step errors against the 150 ms grid of
# the steps the driver heard: a figure, not a check.
song_clock_figure() {
  local folder="$1" busy="$2"
  driver_log="$wine_root/driver.log"
  local stamps="$wine_root/stamps-$busy.log"
  matched=0
  : >"$driver_log"
  : >"$stamps"
  env -u QT_QPA_PLATFORM TONWICK_TEST_DRIVER_LOG="$(winepath -w "$driver_log" 2>/dev/null)" \
    TONWICK_TEST_DRIVER_STAMPS="$(winepath -w "$stamps" 2>/dev/null)" \
    wine "$(winepath -w "$folder/tonwick.exe" 2>/dev/null)" >/dev/null 2>&1 &
  local program=$!
  local window
  window="$(timeout 60 xdotool search --sync --onlyvisible --name '^Tonwick1\.0$' 2>/dev/null | head -n 1)" ||
    { kill "$program" 2>/dev/null; fail "no window for the song clock within 60 s"; return 1; }
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  client_x=$X
  client_y=$((Y + HEIGHT - ClientHeight))
  dismiss_synthesizer_box "$window" >/dev/null || { kill "$program" 2>/dev/null; return 1; }
  click_at "$PlayAt"
  dismiss_synthesizer_box "$window" >/dev/null || { kill "$program" 2>/dev/null; return 1; }
  click_at "$DeviceListAt"; sleep 0.5; xdotool key Down Return
  expect_driver "the song ($busy) goes on at the mapper" "open 0" || { kill "$program" 2>/dev/null; return 1; }
  if [[ $busy == popup ]]; then
    click_at "$InstrumentListAt"
    local walked=0
    # The song lasts about ten seconds; its last note-off ends the walk.
    while ! grep -q '^data 0 006080$' "$driver_log" && ((walked < 400)); do
      if (( (walked / 20) % 2 )); then xdotool key Up; else xdotool key Down; fi
      walked=$((walked + 1))
      sleep 0.04
    done
    xdotool key Escape
  fi
  expect_driver "the song ($busy) plays to its end" "data 0 006080" || { kill "$program" 2>/dev/null; return 1; }
  click_at "$PowerAt"
  timeout 30 tail --pid="$program" -f /dev/null || { kill "$program" 2>/dev/null; fail "still running after Power"; return 1; }
  echo "  figure: song clock under Wine, $busy, step error at the driver (goal p99 <= 1 ms): $(awk -f "$root/scripts/windows/step-errors.awk" "$stamps")"
}

# take_screenshot <folder of tonwick.exe> <file.png>: the window after
# start-up, then Power. In Chinese, as on a Chinese Windows: Wine's own
# language here is English, which the program would follow. Qt's FreeType engine draws the text: Wine's GDI
# drops strokes of the CJK face's small glyphs, which Windows does not.
take_screenshot() {
  local folder="$1" screenshot="$2"
  driver_log="$wine_root/driver.log"
  matched=0
  : >"$driver_log"
  env -u QT_QPA_PLATFORM TONWICK_TEST_DRIVER_LOG="$(winepath -w "$driver_log" 2>/dev/null)" \
    wine "$(winepath -w "$folder/tonwick.exe" 2>/dev/null)" --lang zh -platform windows:fontengine=freetype >/dev/null 2>&1 &
  local program=$!
  local window
  window="$(timeout 60 xdotool search --sync --onlyvisible --name '^Tonwick1\.0$' 2>/dev/null | head -n 1)" ||
    { kill "$program" 2>/dev/null; fail "no window for the screenshot within 60 s"; return 1; }
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  client_x=$X
  client_y=$((Y + HEIGHT - ClientHeight))
  # Started up once the synthesizer's box (no audio endpoint) has come and gone.
  dismiss_synthesizer_box "$window" || return 1
  sleep 1
  import -window "$window" "$screenshot"
  click_at "$PowerAt"
  timeout 30 tail --pid="$program" -f /dev/null || { kill "$program" 2>/dev/null; fail "still running after Power"; return 1; }
  echo "  screenshot: $screenshot"
}
