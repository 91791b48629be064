#!/usr/bin/env bash
# The built-in synthesizer on a private PulseAudio server (a null sink), on
# PipeWire's PulseAudio server and on PipeWire itself (its native stream;
# "pipewire_native"), measured from outside beside VMPK and a bare pacat or
# pw-cat streaming silence: idle CPU of client and server, the buffer the
# server reports, and key press to first sound at the sink's monitor.
#   bash bench/pulse.sh BIN_DIR [ROUNDS]    (run.sh calls it; prints "name value")
# ROUNDS 0 reads only PipeWire's quantum.
# Each client gets a fresh server; clients alternate within a round.
# TONWICK_BEFORE=/path/to/an/older/tonwick adds that build as "tonwick_before".
set -euo pipefail
bin="$1"
rounds="${2:-1}"
work="$(mktemp -d)"
chmod 700 "$work"
pids=()
cleanup() {
  stop_server
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server for the windows (focus follows the pointer: no window
# manager), on a display number it picks itself.
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
pids+=($!)
read -r -t 10 display <&3
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb JACK_NO_START_SERVER=1

# The synthesizer's stream asks 4 x 128 frames (the server queues three and
# gives the sink one) and one period per request: pacat with the same
# attributes, and at 8 ms as a desktop client would.
frame=8 # float32 stereo
pacat_same=(pacat --playback --raw --format=float32le --rate=48000 --channels=2
  "--latency=$((4 * 128 * frame))" "--process-time=$((128 * frame))" /dev/zero)
pacat_8ms=(pacat --playback --raw --format=float32le --rate=48000 --channels=2 --latency-msec=8 /dev/zero)

# A bare PipeWire client at the cycle the synthesizer asks.
pwcat_128=(sh -c 'exec pw-cat --playback --latency 128 --format f32 --rate 48000 --channels 2 - </dev/zero')
# The servers' floors: a bare client streaming silence with the synthesizer's
# buffer that starts a tone at the press (bench/ToneClient.cpp).
floor_pulse=("$bin/tone_client" pulse)
floor_native=("$bin/tone_client" pipewire)

measure() { # label server_pids keys command...
  local label="$1" servers="$2" keys="$3"
  shift 3
  local home="$work/home-$label"
  mkdir -p -m 700 "$home"
  # Each client's runtime folder is its own, so only the native kind finds
  # PipeWire's own socket; the others reach the server through PULSE_SERVER.
  local native=()
  if [[ $label == pipewire_native_* ]]; then native=(PIPEWIRE_RUNTIME_DIR="$work/pipewire"); fi
  env HOME="$home" XDG_RUNTIME_DIR="$home" "${native[@]}" "$bin/pulse_bench" "$servers" "$keys" -- "$@" 2>/dev/null |
    sed "s/^/${label}_/"
}
start_pipewire_native() { start_pipewire; }

start_pulseaudio() {
  local dir="$work/pulse"
  rm -rf "$dir" && mkdir -m 700 "$dir"
  HOME="$dir" XDG_RUNTIME_DIR="$dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=no \
    -L module-null-sink -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    --log-target=file:"$dir/log" &
  server_pids=$!
  export PULSE_SERVER="unix:$dir/native"
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return; sleep 0.1; done
  echo "pulseaudio did not start" >&2
  exit 1
}
stop_server() {
  local pid
  for pid in ${server_pids//,/ } $server_session; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in ${server_pids//,/ } $server_session; do
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  done
  server_session=
  server_pids=
}
server_session=
server_pids=

# PipeWire with its PulseAudio server and WirePlumber, in a D-Bus session of
# their own; WirePlumber makes the null sink (auto_null) when no card exists.
start_pipewire() {
  local dir="$work/pipewire"
  rm -rf "$dir" && mkdir -m 700 "$dir"
  cat >"$dir/start.sh" <<'SESSION'
export XDG_RUNTIME_DIR="$1" HOME="$1"
pipewire >"$1/pipewire.log" 2>&1 & echo $! >"$1/pipewire.pid"
sleep 0.5
wireplumber >"$1/wireplumber.log" 2>&1 & echo $! >"$1/wireplumber.pid"
pipewire-pulse >"$1/pipewire-pulse.log" 2>&1 & echo $! >"$1/pipewire-pulse.pid"
wait
SESSION
  dbus-run-session -- bash "$dir/start.sh" "$dir" >/dev/null 2>&1 &
  server_session=$!
  export PULSE_SERVER="unix:$dir/pulse/native"
  for _ in $(seq 100); do
    if pactl list short sinks 2>/dev/null | grep -q .; then
      server_pids="$(cat "$dir/pipewire.pid"),$(cat "$dir/pipewire-pulse.pid")"
      # Ending these ends the session script, then D-Bus's session.
      server_session="$(cat "$dir/wireplumber.pid")"
      return
    fi
    sleep 0.1
  done
  echo "pipewire-pulse did not start" >&2
  return 1
}

# The quantum PipeWire's graph runs at (pw-top's QUANT of the null sink while
# it runs; "none" while the graph rests), some seconds after a client started.
quantum_of() { # seconds_after_start command...
  local wait="$1"
  shift
  local home="$work/home-quantum"
  mkdir -p -m 700 "$home"
  HOME="$home" XDG_RUNTIME_DIR="$home" "$@" >/dev/null 2>&1 &
  local client=$!
  sleep "$wait"
  XDG_RUNTIME_DIR="$work/pipewire" TERM=xterm script -q -c "timeout 3 pw-top" /dev/null 2>/dev/null |
    sed 's/\x1b\[[0-9;?]*[a-zA-Z]/ /g; s/\x1b(B//g' | tr '\r' '\n' |
    grep -oE '[RSCI] +[0-9]+ +[0-9]+ +[0-9]+ [^|]{0,60}auto_null' |
    awk '$1 == "R" { q = $3 } END { print (q == "" ? "none" : q) }'
  kill "$client" 2>/dev/null || true
  wait "$client" 2>/dev/null || true
}

run_round() { # server kind
  local kind="$1"
  local clients=(tonwick floor pacat_same pacat_8ms vmpk)
  # PipeWire's own protocol (its pulse layer runs beside it for the bench's
  # own recorder and pactl).
  if [[ $kind == pipewire_native ]]; then clients=(tonwick floor pwcat_128); fi
  if [[ -n ${TONWICK_BEFORE:-} ]]; then clients+=(tonwick_before); fi
  for client in "${clients[@]}"; do
    "start_$kind" || return 0
    case $client in
      tonwick) measure "${kind}_tonwick" "$server_pids" tonwick "$bin/tonwick" ;;
      tonwick_before) measure "${kind}_tonwick_before" "$server_pids" tonwick "$TONWICK_BEFORE" ;;
      pacat_same) measure "${kind}_pacat_same" "$server_pids" none "${pacat_same[@]}" ;;
      pacat_8ms) measure "${kind}_pacat_8ms" "$server_pids" none "${pacat_8ms[@]}" ;;
      pwcat_128) measure "${kind}_pwcat_128" "$server_pids" none "${pwcat_128[@]}" ;;
      floor) if [[ $kind == pipewire_native ]]; then
          measure "${kind}_floor" "$server_pids" tone "${floor_native[@]}"
        else
          measure "${kind}_floor" "$server_pids" tone "${floor_pulse[@]}"
        fi ;;
      vmpk) if command -v vmpk >/dev/null; then measure "${kind}_vmpk" "$server_pids" vmpk vmpk; fi ;;
    esac
    stop_server
  done
}

for round in $(seq "$rounds"); do
  run_round pulseaudio
  if command -v pipewire-pulse >/dev/null && command -v wireplumber >/dev/null; then
    run_round pipewire
    run_round pipewire_native
  fi
done
if command -v pipewire-pulse >/dev/null && start_pipewire; then
  echo "pipewire_default_quantum $(XDG_RUNTIME_DIR="$work/pipewire" pw-metadata -n settings 0 clock.quantum 2>/dev/null |
    sed -n "s/.*value:'\([0-9]*\)'.*/\1/p")"
  echo "pipewire_quantum_tonwick_at_2s $(quantum_of 2 "$bin/tonwick")"
  echo "pipewire_quantum_tonwick_at_12s $(quantum_of 12 "$bin/tonwick")"
  echo "pipewire_native_quantum_tonwick_at_2s $(PIPEWIRE_RUNTIME_DIR="$work/pipewire" quantum_of 2 "$bin/tonwick")"
  echo "pipewire_quantum_pacat_8ms $(quantum_of 2 "${pacat_8ms[@]}")"
  stop_server
fi
