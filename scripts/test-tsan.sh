#!/usr/bin/env bash
# Every thread of the program under ThreadSanitizer: the song clock, the
# striking state, MidiOut and the platforms below it; the Linux platform's
# opening thread, its JACK session's reader and libjack's callbacks (fake
# parts, and a real `jackd -d dummy` of each test's own, killed while the
# list opens); and the window (offscreen) playing a song while the pointer,
# keys, instrument and device choices act from its thread. No Wine, no
# sound server besides the tests' own JACK servers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$root/build-tsan}"

source "$root/scripts/lib/sanitizer-env.sh"
use_thread_sanitizer
export JACK_NO_START_SERVER=1

cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONWICK_LINE_TABLES_ONLY=ON -DTONWICK_SANITIZE_THREAD=ON \
  -DTONWICK_PROGRAM_ONLY=OFF -DTONWICK_BENCHMARKS=OFF
cmake --build "$dir" --parallel "$(nproc)" --target clock_tests performance_tests midi_out_tests \
  midifile_tests midifile_sound_tests recording_tests synth_tests midi_linux_tests \
  midi_linux_background_tests midi_linux_jack_tests midi_in_tests \
  window_tests window_jack_tests
# The Linux platform's and the synthesizer's tests by suite (midi_linux_tests,
# _background_tests, _jack_tests, synth_tests), the others by prefix.
platform='ShortMessage|PendingMessages|LinuxMidiPlatform|OpeningRules|AlsaPort'
platform+='|BackgroundOpen|AudioClientName|JackIntegration'
platform+='|SoundFontSearch|StreamPause|Synth|DeviceHandles|LateFailures'
# The MIDI inputs: their thread and the pump's, over inputs of the tests' own.
# Their JACK tests (JackInput) assert what a peer heard within seconds, as the
# delivery tests below do, and under the tool they came late (4 of 5 failed
# on a wait for the peer, with no race reported): they run in the plain pass.
platform+='|InputFilter|Inputs'
# Left out here (they run in the plain pass): the tests that assert a JACK
# peer heard the first messages right after a port opened. Under the tool a
# new JACK client's first cycles come late or not at all, with no race
# reported. Measured on 2 shared cores under load, runs green of runs:
# PortReceivesExactBytes 0 of 5 (nothing heard); StateSentBeforeThePortIsReady
# 0 of 3 (the first message came after its 3 s); QuickChoicesEndWithTheLast 3
# of 6 (the last port heard nothing); PortStartedAfterStartUpIsListed 0 of 3
# (the open port heard nothing); MidiOutListsOpensPlays 6 of 9, the other
# three hung inside the tool itself (gdb: every thread waiting in the tool's
# ThreadRegistry::Lock, libjack having cancelled one of its threads
# asynchronously). Their threads (opening, session reader, libjack's) run in
# every other JACK test and in EveryThreadRunsWhileTheWindowActsAsAUserDoes.
heard='JackIntegration\.(PortReceivesExactBytes|MidiOutListsOpensPlays)'
heard+='|BackgroundOpen\.(StateSentBeforeThePortIsReady|QuickChoicesEndWithTheLast)'
heard+='|window\.WindowFixture\.(PortStartedAfterStartUpIsListed|AFileStoppedMidwayLeavesThePianoAsTheListShowsIt)'
# Also left to the plain pass: the take killed midway, which starts its child
# with QProcess. Qt 6.4 starts it with a vfork-like clone the tool does not
# intercept, and afterwards the tool no longer sees the window thread's locks:
# it reports a race between two accesses both under the inputs' job lock
# (MidiInputs::Post and Run), in this test only, every run.
# And the take at its limit: three million sends, in which GLib's own threads
# (futex locks the tool cannot see, frames without symbols) are reported
# racing with each other in libglib on every run, no frame of ours on either side.
heard+='|window\.RecordingFixture\.(ATakeKilledMidwayIsOfferedAtTheNextStart|ATakeAtTheLimitStopsWithOneBoxAndIsSavedAndPlayedBack)'
# A test that fails once runs once more, and fails the pass only if it fails
# again: GLib's locks are futexes the tool cannot see, so GObject's first
# type registrations inside FluidSynth's soundfont load (the opening thread)
# now and then read as a race with a GLib thread's allocation, in frames
# without symbols to name. Each report stays in the log; a race of ours that
# a test meets every time still fails the pass.
ctest --test-dir "$dir" --output-on-failure --timeout 300 --repeat until-pass:2 \
  -R "^(clock|performance|midifile|recording|window)\\.|^(MidiOut|DeferredMidiPlatform)|^([A-Za-z]+/)?($platform)" \
  -E "^program\\.|^($heard)"
