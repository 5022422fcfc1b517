#!/usr/bin/env bash
# Runs a real E1.31 / Art-Net receiver, the Open Lighting Architecture daemon, and records what a
# command sends to it. Must run inside a network namespace of its own (unshare -n): it makes a
# veth pair there with the addresses 10.77.0.1 and 10.77.0.2, starts olad as the user olad
# (olad refuses to run as root) with only the E1.31 and Art-Net plugins, bound to 10.77.0.2,
# patches the input ports to OLA universes, records them with ola_recorder, runs the command until
# the recording holds RECORDS updates, ends it with SIGTERM, waits until the recording ends with a
# black update of every universe (what a command ending cleanly sends last), and leaves the
# recording in OUTDIR/recording. Every step waits on what it needs to see (with a generous limit
# that only keeps a broken run from hanging), never for a fixed time.
#
# Usage: ola_receiver.sh e131|artnet OUTDIR RECORDS UNIVERSES COMMAND...
#   UNIVERSES: comma-separated OLA universes to patch to the input ports in order (E1.31 up to 16:
#   the input port for OLA universe U receives E1.31 universe U; Art-Net 4: see below).
#   Art-Net: the node sits at net 0, sub-net 1; its input port i is patched to the i-th universe.
# Exit status: 0 when the command ran and was ended by the signal, 3 when the receiver could not be
# set up (the reason on standard error), else the failing step's status.
set -uo pipefail
protocol=$1 out=$2 records=$3 universes=$4
shift 4
limit=90  # seconds any one wait may take at most

fail() { echo "ola_receiver: $*" >&2; exit 3; }
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
  done
}
trap cleanup EXIT
trap 'exit 143' TERM INT  # a time-out still stops olad and the recorder

# wait_until COMMAND...: runs COMMAND until it succeeds, false after $limit seconds.
wait_until() {
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.05
  done
}

ip link set lo up || fail "no loopback"
ip link add tv0 type veth peer name tv1 || fail "cannot make a veth pair"
ip addr add 10.77.0.1/24 dev tv0 && ip addr add 10.77.0.2/24 dev tv1 || fail "cannot set addresses"
ip link set tv0 up && ip link set tv1 up || fail "cannot raise the veth pair"
ip route add 239.0.0.0/8 dev tv0 2>/dev/null

config=$out/olad
mkdir -p "$config"
cat >"$config/ola-e131.conf" <<E
enabled = $([ "$protocol" = e131 ] && echo true || echo false)
ip = 10.77.0.2
input_ports = 16
output_ports = 0
E
cat >"$config/ola-artnet.conf" <<E
enabled = $([ "$protocol" = artnet ] && echo true || echo false)
ip = 10.77.0.2
net = 0
subnet = 1
E
for plugin in dummy espnet kinet osc pathport sandnet shownet spi usbdmx usbpro opendmx ftdidmx \
              uartdmx gpio karate milinst renard stageprofi dmx4linux nanoleaf openpixelcontrol; do
  echo "enabled = false" >"$config/ola-$plugin.conf"
done
chown -R olad "$config" || fail "no user olad"
chmod 755 "$out"

runuser -u olad -- olad -c "$config" --no-http --no-register-with-dns-sd -l 2 >"$out/olad.log" 2>&1 &
olad=$!
pids+=($olad)
name=$([ "$protocol" = e131 ] && echo "E1.31" || echo "ArtNet")
device=""
offered() {
  kill -0 "$olad" 2>/dev/null || return 0  # olad gave up: no use waiting
  device=$(timeout 10 ola_dev_info 2>/dev/null | sed -n "s/^Device \([0-9]*\): $name.*/\1/p")
  [ -n "$device" ]
}
wait_until offered
[ -n "$device" ] || fail "olad did not offer its $protocol device (log: $(tail -3 "$out/olad.log"))"

port=0
IFS=, read -ra list <<<"$universes"
for universe in "${list[@]}"; do
  timeout 30 ola_patch --device "$device" --port "$port" --universe "$universe" --input ||
    fail "cannot patch input port $port to universe $universe"
  port=$((port + 1))
done

# The recorder writes each update as a line "UNIVERSE V,V,..." as it arrives.
updates() {
  local n
  n=$(grep -c , "$out/recording" 2>/dev/null)
  echo "${n:-0}"
}
timeout $((4 * limit)) ola_recorder --record "$out/recording" --universes "$universes" \
  >"$out/recorder.log" 2>&1 &
recorder=$!
pids+=($recorder)
wait_until test -e "$out/recording" || fail "ola_recorder did not start (log: $(tail -3 "$out/recorder.log"))"

"$@" >"$out/command.out" 2>"$out/command.err" &
command=$!
# Runs until enough has been recorded, or until it ends by itself.
enough() { ! kill -0 "$command" 2>/dev/null || [ "$(updates)" -ge "$records" ]; }
wait_until enough || echo "ola_receiver: only $(updates) of $records updates recorded" >&2
kill -TERM "$command" 2>/dev/null
wait "$command"
status=$?
# The last update of every universe is black once the command's last packets have arrived.
blanked() {
  local last
  last=$(grep , "$out/recording" | tail -n "${#list[@]}")
  [ "$(echo "$last" | grep -c ,)" -eq "${#list[@]}" ] && ! echo "$last" | grep -qv '^[0-9]* [0,]*$'
}
[ "$status" -ne 0 ] || wait_until blanked || echo "ola_receiver: the recording does not end black" >&2
kill -INT "$recorder"
wait "$recorder"
exit $status
