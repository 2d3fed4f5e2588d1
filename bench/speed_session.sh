# What the scripted speed runs share, sourced by bench/*_speed.sh with their
# arguments [build/ordwell] [RUNS]: a scratch directory holding big.pgm
# (1024 x 1024 of noise) and the settings file, and time_sessions.
ordwell=$(realpath "${1:-build/ordwell}")
runs=${2:-11}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$src/oxl.ini" . 2>/dev/null || true
python3 -c "
import random
random.seed(8)
open('big.pgm', 'wb').write(b'P5 1024 1024 255\n' + bytes(random.getrandbits(8) for _ in range(1024 * 1024)))"

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# time_sessions ARGS...: RUNS times, the command line `ordwell ARGS...`, then
# headless sessions of base.script and run.script; their medians in
# microseconds are left in c, b and r.
time_sessions() {
  local i t0 t1 t2 t3
  local -a tc tb tr
  for ((i = 0; i < runs; i++)); do
    t0=$(now); "$ordwell" "$@" >/dev/null; t1=$(now)
    "$ordwell" --headless --script base.script >/dev/null; t2=$(now)
    "$ordwell" --headless --script run.script >/dev/null; t3=$(now)
    tc+=($(((t1 - t0) / 1000))); tb+=($(((t2 - t1) / 1000))); tr+=($(((t3 - t2) / 1000)))
  done
  c=$(median "${tc[@]}"); b=$(median "${tb[@]}"); r=$(median "${tr[@]}")
}
