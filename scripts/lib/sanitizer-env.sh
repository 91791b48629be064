# shellcheck shell=bash
# The run-time options of the sanitizer builds, in one place. Sourced by the
# sanitizer passes and the fuzzer run; each function exports the options of
# one build.
#
#   use_address_sanitizer   AddressSanitizer, UndefinedBehaviorSanitizer and
#                           LeakSanitizer: stop at the first fault, with a stack
#   use_thread_sanitizer    ThreadSanitizer: stop at the first race

sanitizer_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

use_address_sanitizer() {
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  # Leaks of the system's libraries, not ours (each entry says why).
  export LSAN_OPTIONS="suppressions=$sanitizer_root/tests/lsan.supp:print_suppressions=0"
}

use_thread_sanitizer() {
  # die_after_fork=0: tests start helper programs (Python's mido) from a
  # process that has threads; the child only runs exec.
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0"
  if [[ -f "$sanitizer_root/tests/tsan.supp" ]]; then
    TSAN_OPTIONS+=":suppressions=$sanitizer_root/tests/tsan.supp:print_suppressions=0"
  fi
  export TSAN_OPTIONS
  # FluidSynth's OpenMP runtime (libgomp, no symbols to name in a
  # suppression) hands work to its threads through futexes the tool cannot
  # see; with one thread it makes none, and only FluidSynth's own loading
  # runs in it.
  export OMP_NUM_THREADS=1
}
