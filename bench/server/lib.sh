# Shared pieces of the service benchmarks: the program to measure, wrk runs turned into
# figures, and a seeded service started on a free port. Sourced, not run.
THREADS=${THREADS:-2}
CONNECTIONS=${CONNECTIONS:-64}
DURATION=${BENCH_DURATION:-10s}

# The program under measure: $BENCH_SERVER when given, else a Release build in build/bench.
bench_server_program() {
  if [ -n "${BENCH_SERVER:-}" ]; then
    SERVER=$BENCH_SERVER
  else
    echo "building the service (Release) in build/bench"
    cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/bench -j2 --target norvane-server >/dev/null
    SERVER="$PWD/build/bench/bin/norvane-server"
  fi
}

SERVER_PID=
stop_server() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  SERVER_PID=
}

# Seeds the demo into $1 (a data folder) and serves it; $2 is a --db value (empty: SQLite),
# $3 the log file. Sets SERVER_PID, PORT, BASE and TOKEN (the demo director's).
start_service() {
  local data=$1 db=$2 log=$3
  local dbflag=()
  [ -n "$db" ] && dbflag=(--db "$db")
  "$SERVER" seed-demo --data "$data" "${dbflag[@]}" --password bench-password-1 >/dev/null
  # The request log goes to a file, as on a real server.
  NORVANE_BENCH_ROUTES=1 "$SERVER" serve --data "$data" "${dbflag[@]}" --host 127.0.0.1 --port 0 \
    --client "$data/no-client" 2>"$log" &
  SERVER_PID=$!
  PORT=
  for _ in $(seq 1 200); do
    PORT=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -1)
    [ -n "$PORT" ] && break
    sleep 0.05
  done
  [ -n "$PORT" ] || { echo "the service did not start"; cat "$log"; exit 1; }
  BASE="http://127.0.0.1:$PORT"
  local login
  login=$(curl -sf -X POST "$BASE/api/login" -H 'Content-Type: application/json' \
    -d '{"username":"directeur@demo.norvane.test","password":"bench-password-1"}')
  TOKEN=$(printf '%s' "$login" | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
  [ -n "$TOKEN" ] || { echo "log-in failed: $login"; exit 1; }
}

# wrk's latency lines are like "50%  1.23ms"; figures are turned into milliseconds.
to_ms() {
  awk -v v="$1" 'BEGIN {
    n = v + 0; unit = v; gsub(/[0-9.]/, "", unit);
    if (unit == "us") n = n / 1000; else if (unit == "s") n = n * 1000; else if (unit == "m") n = n * 60000;
    printf "%.2f", n }'
}

declare -A RPS P50 P90 P99 ERRORS
# measure NAME WRK-ARGS...: one wrk run, its figures kept under NAME. A short run first
# (BENCH_WARMUP, 2 s) is not counted: it lets the service open its database connections and
# warm its caches, so that the figures are those of a service that has been running.
# WARMUP=0 skips it (a run whose figure is about opening many connections at once).
measure() {
  local name=$1; shift
  local out
  if [ "${WARMUP:-1}" != 0 ]; then wrk -t"$THREADS" -c"${CONNS:-$CONNECTIONS}" -d"${BENCH_WARMUP:-2s}" "$@" >/dev/null; fi
  out=$(wrk -t"$THREADS" -c"${CONNS:-$CONNECTIONS}" -d"$DURATION" --latency "$@")
  RPS[$name]=$(printf '%s\n' "$out" | awk '/Requests\/sec/ {printf "%d", $2}')
  P50[$name]=$(to_ms "$(printf '%s\n' "$out" | awk '$1 == "50%" {print $2}')")
  P90[$name]=$(to_ms "$(printf '%s\n' "$out" | awk '$1 == "90%" {print $2}')")
  P99[$name]=$(to_ms "$(printf '%s\n' "$out" | awk '$1 == "99%" {print $2}')")
  local errors socket_errors
  errors=$(printf '%s\n' "$out" | awk '/Non-2xx/ {print $NF}')
  socket_errors=$(printf '%s\n' "$out" | awk '/Socket errors/ {gsub(/,/, ""); print $4 + $6 + $8 + $10}')
  ERRORS[$name]=$(( ${errors:-0} + ${socket_errors:-0} ))
  if [ "${ERRORS[$name]}" != 0 ]; then echo "warning: $name had ${ERRORS[$name]} errors (non-2xx or socket)"; fi
}

missed=0
# check LABEL AWK-CONDITION: notes a missed target.
check() { if ! awk "BEGIN { exit !($2) }"; then echo "target missed: $1"; missed=1; fi; }
