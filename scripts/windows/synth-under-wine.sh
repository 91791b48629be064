# The built-in synthesizer under Wine, heard from outside: Wine's PulseAudio
# driver plays into a private PulseAudio server with one null sink, whose
# monitor is recorded while the probe (tests/synth/windows/WasapiProbe.cpp)
# plays note 60, falls silent until its stream stops, and plays note 69.
# The probe runs from a folder with a Chinese name, where it finds the
# soundfont beside itself. Sourced by scripts/test-windows.sh.

# Starts the server in $1 (its runtime folder) and points this shell's
# PulseAudio clients (parec, pactl, Wine's driver) at it.
start_private_pulse() {
  pulse_dir="$1"
  mkdir -p "$pulse_dir/pulse"
  chmod 700 "$pulse_dir" "$pulse_dir/pulse"
  export XDG_RUNTIME_DIR="$pulse_dir" PULSE_RUNTIME_PATH="$pulse_dir/pulse"
  export PULSE_SERVER="unix:$pulse_dir/pulse/native"
  HOME="$pulse_dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=no \
    -L "module-null-sink sink_name=tonwick_null rate=48000" \
    -L "module-native-protocol-unix socket=$pulse_dir/pulse/native auth-anonymous=1" \
    --log-target=file:"$pulse_dir/server.log" >/dev/null 2>&1 &
  pulse_pid=$!
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "FAIL: the private PulseAudio server did not answer" >&2
  return 1
}

stop_private_pulse() {
  [[ -n "${pulse_pid:-}" ]] || return 0
  kill "$pulse_pid" 2>/dev/null || true
  wait "$pulse_pid" 2>/dev/null || true
  pulse_pid=""
  unset PULSE_SERVER
}

# play_synth_under_wine <bin folder of the build> <scratch folder>, with the
# private server started.
play_synth_under_wine() {
  local bin="$1" scratch="$2"
  local folder="$scratch/电子琴"
  mkdir -p "$folder"
  cp "$bin"/wasapi_probe.exe "$bin"/*.dll "$bin"/TimGM6mb.sf2 "$folder/"
  # Wine's sound driver: PulseAudio for this run (the prefix may have none).
  local previous
  previous="$(wine reg query 'HKCU\Software\Wine\Drivers' /v Audio 2>/dev/null | tr -d '\r' | awk '/Audio/ {print $3}')" || true
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1
  parec --device=tonwick_null.monitor --format=s16le --channels=1 --rate=48000 --raw >"$scratch/monitor.raw" &
  local recorder=$!
  # The probe's first note comes soon after it starts: begin it only once the
  # monitor's recording has really begun (the sink's silence reaches the file).
  for _ in $(seq 100); do
    (($(stat -c %s "$scratch/monitor.raw" 2>/dev/null || echo 0) >= 9600)) && break
    sleep 0.05
  done
  local code=0
  (cd "$folder" && timeout 60 wine ./wasapi_probe.exe) >"$scratch/probe.log" 2>/dev/null || code=$?
  sleep 0.3
  kill "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "$previous" /f >/dev/null 2>&1
  sed 's/^/  probe: /' "$scratch/probe.log" | tr -d '\r'
  [[ $code -eq 0 ]] || { echo "FAIL: the probe ended with $code" >&2; return 1; }
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/monitor-notes.py" "$scratch/monitor.raw" 261.63 440.0
}

# vanish_synth_under_wine <bin folder of the build> <scratch folder>, with the
# private server started: the probe plays, the server is killed under it
# (its endpoint gone) and started again; the probe must play again without
# being reopened, its last note heard at the new server's monitor.
vanish_synth_under_wine() {
  local bin="$1" scratch="$2"
  local folder="$scratch/电子琴"
  mkdir -p "$folder"
  cp "$bin"/wasapi_probe.exe "$bin"/*.dll "$bin"/TimGM6mb.sf2 "$folder/"
  local previous
  previous="$(wine reg query 'HKCU\Software\Wine\Drivers' /v Audio 2>/dev/null | tr -d '\r' | awk '/Audio/ {print $3}')" || true
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1
  (cd "$folder" && exec timeout 90 wine ./wasapi_probe.exe vanish) >"$scratch/vanish.log" 2>/dev/null &
  local probe=$!
  local state=ok
  wait_for_line() { # text seconds
    for _ in $(seq $(($2 * 10))); do grep -q "$1" "$scratch/vanish.log" 2>/dev/null && return 0; sleep 0.1; done
    return 1
  }
  wait_for_line ready 30 || state="the probe never played"
  local server_dir="$pulse_dir"
  [[ $state == ok ]] && stop_private_pulse
  [[ $state == ok ]] && { wait_for_line "^lost '.\+'" 30 || state="the endpoint's loss was never seen"; }
  local recorder=""
  if [[ $state == ok ]]; then
    start_private_pulse "$server_dir" || state="the server did not come back"
    parec --device=tonwick_null.monitor --format=s16le --channels=1 --rate=48000 --raw >"$scratch/vanish.raw" &
    recorder=$!
  fi
  local code=0
  wait "$probe" || code=$?
  [[ -n $recorder ]] && { sleep 0.3; kill "$recorder" 2>/dev/null || true; wait "$recorder" 2>/dev/null || true; }
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "$previous" /f >/dev/null 2>&1
  sed 's/^/  probe: /' "$scratch/vanish.log" | tr -d '\r'
  [[ $state == ok ]] || { echo "FAIL: $state" >&2; return 1; }
  [[ $code -eq 0 ]] || { echo "FAIL: the probe ended with $code" >&2; return 1; }
  # The notes while it came back, then, after 4.5 s of silence, note 69.
  /usr/bin/python3 - "$scratch/vanish.raw" <<'TAIL'
import sys
data = open(sys.argv[1], "rb").read()
open(sys.argv[1] + ".tail", "wb").write(data[-2 * 48000 * 4:])
TAIL
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/monitor-notes.py" "$scratch/vanish.raw.tail" 440.0
}
