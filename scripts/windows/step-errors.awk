# The song clock's figures from the driver's stamps ("microseconds word" per
# line): each note step begins with a note-on; its error is taken against the
# grid of the first step (t_first + n x 150 ms). Prints p50 / p99 / max of the
# steps after the first and the drift (the last ten steps' mean error less the
# first ten's), in ms. A clock that starts its grid afresh after a late step
# carries that step's lateness into every later one there, so the gaps are
# printed too: each step against the one before it (n x 150 ms), p50 / p99 /
# max of their errors.
function abs(x) { return x < 0 ? -x : x }
substr($2, 5, 1) == "9" && substr($2, 1, 2) != "00" {
  t = $1 / 1000
  if (steps == 0 || t - step[steps] > 75) step[++steps] = t
}
END {
  if (steps < 2) { print "no song steps reached the driver"; exit 1 }
  for (i = 1; i <= steps; i++) {
    n = int((step[i] - step[1]) / 150 + 0.5)
    err[i] = step[i] - (step[1] + n * 150)
    if (i > 1) e[i - 1] = abs(err[i])
  }
  m = steps - 1
  # insertion sort: a song has some sixty steps
  for (i = 2; i <= m; i++) { v = e[i]; for (j = i - 1; j >= 1 && e[j] > v; j--) e[j + 1] = e[j]; e[j + 1] = v }
  p50 = e[int((m + 1) / 2)]
  k = int(0.99 * m); if (k < 0.99 * m) k++
  tenth = steps >= 20 ? 10 : int(steps / 2)
  for (i = 1; i <= tenth; i++) { head += err[i]; tail += err[steps + 1 - i] }
  for (i = 2; i <= steps; i++) {
    gap = step[i] - step[i - 1]
    g[i - 1] = abs(gap - int(gap / 150 + 0.5) * 150)
  }
  for (i = 2; i <= m; i++) { v = g[i]; for (j = i - 1; j >= 1 && g[j] > v; j--) g[j + 1] = g[j]; g[j + 1] = v }
  printf "%d steps: p50 %.2f / p99 %.2f / max %.2f ms, drift %.2f ms; gaps p50 %.2f / p99 %.2f / max %.2f ms\n", steps, p50, e[k], e[m], (tail - head) / tenth, g[int((m + 1) / 2)], g[k], g[m]
}
