# shellcheck shell=bash
# Private servers for scripts: an X server (Xvfb) and a dummy JACK server,
# each on a name no other run uses, stopped by stop_servers. Sourced by the
# benchmark, soak, screenshot and Windows scripts.
#
#   start_xvfb [WIDTHxHEIGHT]  Xvfb on a free display (it picks one itself);
#                              exports DISPLAY
#   stop_xvfb                  stops the last Xvfb started
#   start_jackd [PERIOD]       a private jackd (private-jackd.sh: dummy driver at
#                              48 kHz, not real-time), period 256 unless given;
#                              exports JACK_DEFAULT_SERVER and waits until it
#                              takes clients
#   stop_jackd                 stops the last jackd started
#   stop_servers               stops everything started here (call it from an EXIT trap)

server_pids=()
server_serial=0

start_xvfb() {
  local size="${1:-1024x768}" file
  file="$(mktemp)"
  exec {xvfb_fd}>"$file"
  Xvfb -displayfd "$xvfb_fd" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  server_pids+=("$xvfb_pid")
  exec {xvfb_fd}>&-
  for _ in $(seq 100); do [[ -s "$file" ]] && break; sleep 0.1; done
  if [[ ! -s "$file" ]]; then
    rm -f "$file"
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$file")"
  rm -f "$file"
}

stop_xvfb() {
  [[ -n "${xvfb_pid:-}" ]] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

start_jackd() {
  local period="${1:-256}" log
  server_serial=$((server_serial + 1))
  export JACK_DEFAULT_SERVER="tonwick-$$-$server_serial"
  # Clients of the script never start a server of their own.
  export JACK_NO_START_SERVER=1
  log="$(mktemp)"
  sh "$(dirname "${BASH_SOURCE[0]}")/private-jackd.sh" "$JACK_DEFAULT_SERVER" "$period" no-realtime >"$log" 2>&1 &
  jackd_pid=$!
  server_pids+=("$jackd_pid")
  if [[ "$(jack_wait -w -t 10 -s "$JACK_DEFAULT_SERVER" 2>/dev/null)" != "server is available" ]]; then
    echo "jackd did not start:" >&2
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

stop_jackd() {
  [[ -n "${jackd_pid:-}" ]] || return 0
  kill "$jackd_pid" 2>/dev/null || true
  wait "$jackd_pid" 2>/dev/null || true
  jackd_pid=""
}

stop_servers() {
  local pid
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${server_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  server_pids=()
}
