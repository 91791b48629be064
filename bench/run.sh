#!/usr/bin/env bash
# Builds the program and its benchmarks (Release) and prints one table of
# every figure beside its goal: bash bench/run.sh [BUILD_DIR]
# Runs its own Xvfb and dummy JACK servers; takes about three minutes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-bench}"
bash "$root/scripts/setup.sh" test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTONWICK_BENCHMARKS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target tonwick midi_bench floor_window program_bench xrun_bench pulse_bench tone_client clock_bench stall_bench >/dev/null
bin="$build/bin"
work="$(mktemp -d)"
source "$root/scripts/lib/servers.sh"
cleanup() {
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT

export JACK_NO_START_SERVER=1
# Qt asks for a runtime folder; a private one keeps its warning out of the table.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# In-process figures, one benchmark at a time (each has its own counters).
export QT_QPA_PLATFORM=offscreen
inprocess() { # name filter column
  "$bin/midi_bench" --benchmark_filter="^$2\$" --benchmark_out="$work/$1.csv" --benchmark_out_format=csv >/dev/null 2>&1
  awk -F, -v column="$3" '/^name,/ { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); at[$i] = i }; header = 1; next }
    header { print $(at[column]); exit }' "$work/$1.csv"
}
pointer_p50=$(inprocess pointer BM_PointerPressToPlatformWord/iterations:20000 p50_us)
pointer_p99=$(inprocess pointer BM_PointerPressToPlatformWord/iterations:20000 p99_us)
note_on_ns=$(inprocess noteon BM_NoteOnIntoSynth real_time)
silent64_ns=$(inprocess silent64 BM_RenderSilentPeriod/64 real_time)
voices64_ns=$(inprocess voices64 BM_RenderTwoVoices/64 real_time)
voices256_ns=$(inprocess voices256 BM_RenderTwoVoices/256 real_time)
first_p50=$(inprocess first BM_NoteOnToFirstSample/iterations:65 first_sample_frame_p50)
first_max=$(inprocess first BM_NoteOnToFirstSample/iterations:65 first_sample_frame_max)
# The song clock at the platform seam while the window's thread is kept busy.
"$bin/clock_bench" all 2 >"$work/clock" 2>/dev/null

# The whole program under Xvfb, with a dummy JACK server of its own.
start_xvfb
export QT_QPA_PLATFORM=xcb

value() { awk -v key="$2" '$1 == key { print $2 }' "$work/$1"; }

start_jackd 256
"$bin/program_bench" startup "$bin/tonwick" "$bin/floor_window" 11 >"$work/startup"
"$bin/program_bench" idle "$bin/tonwick" 10 >"$work/idle256"
"$bin/program_bench" play "$bin/tonwick" >"$work/play"
stop_jackd
start_jackd 64
"$bin/program_bench" idle "$bin/tonwick" 10 >"$work/idle64"
stop_jackd

# The synthesizer on PulseAudio and PipeWire's PulseAudio server, beside VMPK
# and pacat (servers of its own; about five minutes a round).
bash "$root/bench/pulse.sh" "$bin" "${PULSE_ROUNDS:-1}" >"$work/pulse" || true

# Instrument switching against FluidR3_GM (142 MB, samples loaded as chosen).
# Not in scripts/setup.sh: the package makes itself the system's default GM
# soundfont, so the default is set back to what it was. xrun_bench runs a
# real-time JACK server of its own.
fluid_r3=/usr/share/sounds/sf2/FluidR3_GM.sf2
if [[ ! -f $fluid_r3 ]]; then
  default_gm="$(readlink -f /usr/share/sounds/sf2/default-GM.sf2 || true)"
  apt-get install -y -qq fluid-soundfont-gm >/dev/null 2>&1 || true
  if [[ -f $default_gm ]]; then update-alternatives --quiet --set default-GM.sf2 "$default_gm" || true; fi
fi
touch "$work/xrun"
if [[ -f $fluid_r3 ]]; then
  "$bin/xrun_bench" "$fluid_r3" 5 >"$work/xrun" 2>/dev/null || true
fi
# The window thread's longest stall while the synthesizer opens with
# FluidR3_GM and while a JACK server dies and comes back (its own servers).
touch "$work/stall"
if [[ -f $fluid_r3 ]]; then
  QT_QPA_PLATFORM=offscreen "$bin/stall_bench" "$fluid_r3" 5 >"$work/stall" 2>/dev/null || true
fi
stall() { # figure: median (range) of the probe's largest gap / of the longest action
  if [[ ! -f $fluid_r3 ]]; then echo "skipped: fluid-soundfont-gm is not installed"; return; fi
  if [[ -z "$(value stall "stall_$1_median")" ]]; then echo "not measured: $(value stall stall_error)"; return; fi
  echo "$(value stall "stall_$1_median") ($(value stall "stall_$1_range")) / $(value stall "action_$1_median") ($(value stall "action_$1_range")) ms"
}

xruns() { # figure: no note / note held / nothing chosen, median (range)
  if [[ ! -f $fluid_r3 ]]; then echo "skipped: fluid-soundfont-gm is not installed"; return; fi
  if [[ -z "$(value xrun "$1_quiet_median")" ]]; then echo "not measured: $(value xrun xrun_error)"; return; fi
  local cells=()
  for s in quiet held background; do cells+=("$(value xrun "$1_${s}_median") ($(value xrun "$1_${s}_range"))"); done
  echo "${cells[0]} / ${cells[1]} / ${cells[2]}"
}

clock_row() { # mode
  echo "$(value clock "clock_$1_p50_ms") / $(value clock "clock_$1_p99_ms") / $(value clock "clock_$1_max_ms") ms, drift $(value clock "clock_$1_drift_ms") ms; the clock thread's wake, p99 $(value clock "clock_$1_wake_p99_ms") ms"
}
fmt() { awk -v v="$1" -v s="$2" 'BEGIN { printf "%.*f", (v == "" ? 0 : '"${3:-1}"'), v / s }'; }
period_ms() { awk -v f="$1" 'BEGIN { printf "%.2f", f / 48 }'; }
cat <<TABLE
| Figure | Measured | Goal |
|---|---|---|
| Start-up to the window mapped, JACK running, synthesizer opening (median of $(value startup startup_runs) alternating runs) | $(value startup startup_ms) ms | — |
| Bare Qt 6 window of the same size ($(value startup window_size)), the floor | $(value startup floor_ms) ms | — |
| Start-up / floor | $(value startup startup_ratio) × | ≤ 1.5 × |
| Idle CPU, synthesizer open and silent, JACK period 64 (10 s) | $(value idle64 idle_cpu_percent) % of a core | ≤ 0.2 % |
| Idle wake-ups per second, period 64 | $(value idle64 idle_wakeups_per_s) (audio callbacks: $(value idle64 audio_callbacks_per_s)) | no more than the callback needs |
| A bare JACK client (callback clears its output), period 64: CPU / wake-ups | $(value idle64 bare_client_cpu_percent) % / $(value idle64 bare_client_wakeups_per_s) per s | (the floor of any JACK audio client) |
| Idle CPU, JACK period 256 (10 s) | $(value idle256 idle_cpu_percent) % of a core | — |
| Idle wake-ups per second, period 256 | $(value idle256 idle_wakeups_per_s) (audio callbacks: $(value idle256 audio_callbacks_per_s)) | — |
| A bare JACK client, period 256: CPU / wake-ups | $(value idle256 bare_client_cpu_percent) % / $(value idle256 bare_client_wakeups_per_s) per s | — |
| Private memory (RssAnon) | $(value idle256 private_mb) MB | — |
| Note-on to its first non-zero sample in the renderer, median / largest over the 65 keys | ${first_p50} / ${first_max} frames | < 64 frames |
| Buffered output: ALSA and PulseAudio | 3 × 128 frames = $(period_ms 384) ms | ≤ 10 ms, ≥ 3 periods |
| Buffered output: JACK | the server's period ($(value play jack_period) frames = $(period_ms "$(value play jack_period)") ms here) | the server's period |
| Key press event to the word at the platform, p50 / p99 (in-process) | $(fmt "$pointer_p50" 1 1) / $(fmt "$pointer_p99" 1 1) µs | p99 ≤ 100 µs |
| Note-on into the synthesizer (in-process) | $(fmt "$note_on_ns" 1000 2) µs | — |
| Rendering one silent period of 64 frames | $(fmt "$silent64_ns" 1 0) ns | — |
| Rendering one period with two voices, 64 / 256 frames | $(fmt "$voices64_ns" 1000 1) / $(fmt "$voices256_ns" 1000 1) µs | — |
| Click on a key to the note-on at a JACK peer, p50 / p99 ($(value play click_count) clicks, period $(value play jack_period)) | $(value play click_p50_ms) / $(value play click_p99_ms) ms | — |
| Song clock over the whole song, from the synthesizer's sound at the peer ($(value play song_steps) onsets found), error against t0 + n × 150 ms, p99 | $(value play song_error_p99_ms) ms | — |
| Song clock drift, the last ten onsets against the first ten | $(value play song_drift_ms) ms | — |
| Song clock at the platform seam, step error against the first step's 150 ms grid, p50 / p99 / max ($(value clock clock_alone_steps) steps, 2 songs): song alone | $(clock_row alone) | p99 ≤ 1 ms, no drift |
| … the window's thread stalled 50 ms every 200 ms | $(clock_row stalls) | p99 ≤ 1 ms |
| … the instrument list open and walked with the arrow keys | $(clock_row popup) | p99 ≤ 1 ms |
| … a modal message box up | $(clock_row box) | p99 ≤ 1 ms |
| The machine's floor: the same clock alone, no window, $(value clock clock_floor_wakes) wakes 2 ms apart, p99 / p99.9 / max of the wake after its deadline (wakes over 1 ms) | $(value clock clock_floor_wake_p99_ms) / $(value clock clock_floor_wake_p999_ms) / $(value clock clock_floor_wake_max_ms) ms ($(value clock clock_floor_wakes_over_1ms)) | — |
| The song's first step against its 150 ms grid, Play with the synthesizer already chosen (first onset $(value play first_step_chosen_after_click_ms) ms after the click) | $(value play first_step_chosen_error_ms) ms | within one period + 1 ms ($(period_ms "$(value play jack_period)") + 1 ms) |
| The song's first step against its grid, Play after playing on a port (first onset $(value play first_step_after_port_after_click_ms) ms after the click) | $(value play first_step_after_port_error_ms) ms | within one period + 1 ms |
| xruns while switching instruments: the synthesizer's cycles the JACK server reported unfinished while $(value xrun xrun_choices) FluidR3_GM instruments are chosen $(value xrun xrun_choice_interval_ms) ms apart (page cache emptied: $(value xrun xrun_eviction); period 64, $(value xrun xrun_scheduling); load average $(value xrun xrun_load_before)), median (range) of $(value xrun xrun_runs) runs: no note / note held / as long with nothing chosen | $(xruns synth_xruns) | 0 |
| Of those, cycles whose render call itself overran (the server's state "Running") | $(xruns overran) | 0 |
| The window thread's longest stall, a 1 ms probe's largest gap / the longest handler (a typed key every 10 ms, the device list every 50 ms), median (range) of $(value stall stall_runs) runs: the synthesizer opening with FluidR3_GM, instruments chosen meanwhile | $(stall synth) | 2 ms |
| The same while the JACK server under the synthesizer is killed and started again | $(stall jack) | 2 ms |
| The probe's largest gap with nothing to do, the machine's floor, median (range) | $(value stall stall_bare_median) ($(value stall stall_bare_range)) ms | — |
TABLE

# Every round's figure, " / " between rounds; "—" where not measured.
all() { awk -v key="$1" '$1 == key { v = v (v == "" ? "" : " / ") $2 } END { print (v == "" ? "—" : v) }' "$work/pulse"; }
pulse_rows() { # server: pulseaudio, pipewire or pipewire_native
  local s="$1" c
  for c in tonwick tonwick_before floor pacat_same pacat_8ms pwcat_128 vmpk; do
    local name
    if [[ $c == tonwick_before && -z ${TONWICK_BEFORE:-} ]]; then continue; fi
    if [[ $c == floor ]]; then # a bare client already streaming, its tone started at the press
      echo "| $s | the server's floor: a bare client streaming, a tone at the press (tone_client) | — | — | — | — | $(all "${s}_${c}_tone_ms_median") ($(all "${s}_${c}_tone_ms_range")) |"
      continue
    fi
    if [[ $(all "${s}_${c}_idle_client_cpu_percent") == — ]]; then continue; fi # not run on this server
    case $c in
      tonwick_before) name="Tonwick before (TONWICK_BEFORE: $TONWICK_BEFORE)" ;;
      tonwick) name="Tonwick (synthesizer chosen, nothing played)" ;;
      pacat_same) name="pacat of silence, the synthesizer's attributes (4 × 128 frames, 128 a request)" ;;
      pacat_8ms) name="pacat of silence, 8 ms asked" ;;
      pwcat_128) name="pw-cat of silence, 128 frames asked" ;;
      vmpk) name="VMPK (its default output)" ;;
    esac
    echo "| $s | $name | $(all "${s}_${c}_early_client_cpu_percent") % / $(all "${s}_${c}_early_server_cpu_percent") % | $(all "${s}_${c}_idle_client_cpu_percent") % / $(all "${s}_${c}_idle_server_cpu_percent") % (stream there: $(all "${s}_${c}_stream_at_12s")) | $(all "${s}_${c}_buffer_latency_ms") / $(all "${s}_${c}_sink_latency_ms") ms | $(all "${s}_${c}_first_note_ms_median") ($(all "${s}_${c}_first_note_ms_range")) | $(all "${s}_${c}_steady_note_ms_median") ($(all "${s}_${c}_steady_note_ms_range")) |"
  done
}
cat <<TABLE

| Server | Client | CPU of client / server, silent, 1.2-4.2 s after its stream appeared | CPU of client / server, 12-22 s after start | Buffer / sink latency (pactl, while silent) | Key press to first sound at the monitor, first note after ≥ 8 s of silence, median (range) ms | The same, notes 1.2 s apart, median (range) ms |
|---|---|---|---|---|---|---|
$(pulse_rows pulseaudio)
$(pulse_rows pipewire)
$(pulse_rows pipewire_native)
| Goal | Tonwick | ≤ pacat with the same attributes, client and server | 0 / no more than the server alone | ≈ 8 ms queued (3 × 128 frames) | ≤ steady + 10 ms | ≤ 23 ms + the buffer added |

PipeWire's quantum (pw-top, the sink's QUANT): default $(all pipewire_default_quantum); Tonwick 2 s after start $(all pipewire_quantum_tonwick_at_2s), 12 s after start $(all pipewire_quantum_tonwick_at_12s) ("none": the graph is not running); pacat at 8 ms $(all pipewire_quantum_pacat_8ms); Tonwick on PipeWire's own protocol 2 s after start $(all pipewire_native_quantum_tonwick_at_2s).
TABLE
