#!/usr/bin/env bash
# bench/gameserver/load.sh [SERVER_BINARY]: the game server under a real load tool (wrk), with
# the server pinned to one core (CPU 0) and the load on others. Prints, with the machine's
# load beside them:
#   - the catalogue action ("getListCatalog" of a signed-in player) at 64 connections:
#     requests per second (goal >= 20000 per core) and p99 latency (goal < 10 ms);
#   - the same while 1000 idle connections are open (goal: at most 10 % fewer requests).
# Needs wrk, curl and python3 (scripts/setup installs wrk). Traffic stays on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/../.."
server=${1:-build/release/gameserver/tessellar-server}
duration=${BENCH_SECONDS:-8}  # below the 10 s header deadline that ends the idle connections
for tool in wrk curl python3 taskset; do
  command -v "$tool" >/dev/null || { echo "load.sh: $tool is missing (scripts/setup)" >&2; exit 2; }
done
[ -x "$server" ] || { echo "load.sh: no server at $server (./scripts/build release)" >&2; exit 2; }
cores=$(nproc)
[ "$cores" -ge 2 ] || { echo "load.sh: needs 2 cores or more" >&2; exit 2; }
last=$((cores - 1))
clients="1-$(( last < 4 ? last : 4 ))"

work=$(mktemp -d)
server_pid=""
idle_pid=""
cleanup() {
  [ -n "$idle_pid" ] && kill "$idle_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$server" demo --data-dir "$work/data" >/dev/null
taskset -c 0 "$server" serve --data-dir "$work/data" --port 0 --quiet \
  --max-connections-per-address 4096 >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "load.sh: the server did not start" >&2; cat "$work/server.err" >&2; exit 1; }
app=qmw52k8zpxlnbc43jvhs0tyruea71do
url="http://127.0.0.1:$port/api/Api.php?action=getListCatalog&token=$app"
token=$(curl -s -X POST "http://127.0.0.1:$port/api/Api.php?action=reg&token=$app" \
  -d '{"email":"bench@example.com","password":"bench-password","languages":"en"}' |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["result"]["value"])')
cat >"$work/catalogue.lua" <<EOF
wrk.method = "POST"
wrk.body = '{"language":"en","token":"$token"}'
wrk.headers["Content-Type"] = "application/json"
done = function(summary, latency, requests)
  io.write(string.format("RESULT %.0f %.3f %d %d\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(99) / 1000, summary.errors.status + summary.errors.read +
    summary.errors.write + summary.errors.connect + summary.errors.timeout, summary.requests))
end
EOF

# Holds N connections that never send a byte; prints "ready" once all are open and, when
# stopped, how many the server still kept.
cat >"$work/idle.py" <<'EOF'
import resource, signal, socket, sys, time
n, port = int(sys.argv[1]), int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, n + 256), hard))
held = []
for _ in range(n):
    s = socket.create_connection(("127.0.0.1", port))
    s.setblocking(False)
    held.append(s)
print("ready", flush=True)
def report(*_):
    alive = 0
    for s in held:
        try:
            if s.recv(1) != b"":  # the server never writes to them
                alive += 1
        except BlockingIOError:  # nothing to read: still open
            alive += 1
        except OSError:  # reset
            pass
    print("held", alive, flush=True)
    sys.exit(0)
signal.signal(signal.SIGTERM, report)
while True:
    time.sleep(1)
EOF

cpu_ticks() {  # user + system time of the server, all threads, in clock ticks
  awk '{print $14 + $15}' "/proc/$server_pid/stat"
}
hz=$(getconf CLK_TCK)

# run LABEL: one wrk run at 64 connections; sets rps, p99, per_cpu. On a busy machine CPU 0 is
# shared with other work, so requests per second of the server's own CPU time is shown too:
# what one core would carry if it were the server's alone.
run() {
  local out t0 t1
  t0=$(cpu_ticks)
  out=$(taskset -c "$clients" wrk -t4 -c64 -d"${duration}s" --latency -s "$work/catalogue.lua" "$url")
  t1=$(cpu_ticks)
  read -r _ rps p99 errors total <<<"$(grep '^RESULT' <<<"$out")"
  per_cpu=$(python3 -c "print(round($total / max(($t1 - $t0) / $hz, 0.01)))")
  printf '%-38s %7.0f req/s  p99 %6.2f ms  %7d req per CPU-second  errors %d of %d\n' \
    "$1" "$rps" "$p99" "$per_cpu" "$errors" "$total"
}

echo "machine: $cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs"
echo "server: CPU 0 only; wrk: CPUs $clients, 4 threads"
taskset -c "$clients" wrk -t4 -c64 -d2s -s "$work/catalogue.lua" "$url" >/dev/null  # warm-up
run "catalogue, 64 connections"
base=$rps
base_p99=$p99
base_cpu=$per_cpu

taskset -c "$clients" python3 "$work/idle.py" 1000 "$port" >"$work/idle.out" &
idle_pid=$!
for _ in $(seq 100); do grep -q ready "$work/idle.out" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$work/idle.out" || { echo "load.sh: the idle connections did not open" >&2; exit 1; }
run "catalogue, 64 + 1000 idle connections"
kill -TERM "$idle_pid"
wait "$idle_pid" 2>/dev/null || true
idle_pid=""
held=$(sed -n 's/^held //p' "$work/idle.out")
echo "idle connections still open at the end: ${held:-?} of 1000"

python3 - "$base" "$base_p99" "$rps" "$base_cpu" "$per_cpu" <<'EOF'
import sys
base, base_p99, idle, base_cpu, idle_cpu = map(float, sys.argv[1:])
def verdict(ok):
    return "met" if ok else "NOT met"
slow = (base - idle) / base * 100
slow_cpu = (base_cpu - idle_cpu) / base_cpu * 100
print(f"one core: {base:.0f} req/s, {base_cpu:.0f} per CPU-second "
      f"(goal >= 20000: {verdict(base >= 20000)}); p99 {base_p99:.2f} ms "
      f"(goal < 10: {verdict(base_p99 < 10)})")
print(f"1000 idle connections: {slow:+.1f} % fewer req/s, {slow_cpu:+.1f} % fewer per "
      f"CPU-second (goal <= 10 %: {verdict(slow <= 10)})")
EOF
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
