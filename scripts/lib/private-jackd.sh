#!/bin/sh
# The one command line of a private JACK server, for tests, benchmarks and
# scripts alike: the dummy driver (no sound hardware) at 48 kHz under the
# name given, so its clients find it through JACK_DEFAULT_SERVER and no other.
#
#   private-jackd.sh NAME PERIOD realtime|no-realtime
#
# Replaces itself with jackd, so the caller's process id is the server's.
# Not real-time where a CI container may lack the privilege (tests); real-time
# where a figure should be a JACK user's (the xrun benchmark).
set -eu
name="$1"
period="$2"
case "$3" in
  realtime) scheduling="" ;;
  no-realtime) scheduling="-r" ;; # -r before -d; after -d it is the sample rate
  *) echo "private-jackd.sh: realtime or no-realtime, not '$3'" >&2; exit 2 ;;
esac

# Servers killed outright keep their entries in JACK's registry, which holds
# eight: free those of servers that are gone, so that such kills (a crash, a
# fault test, a run cut short) never keep the next server from starting.
python3 "$(dirname "$0")/free-gone-jack-servers.py" || true

# shellcheck disable=SC2086 # $scheduling is one flag or none
exec jackd -n "$name" $scheduling -t 5000 -d dummy -r 48000 -p "$period"
