#!/usr/bin/env bash
# quenbo-demo from the build tree, with the real sandbox and the real program on the offscreen
# platform:
# - --help and -h print the demo's own usage and start nothing;
# - a --latency the sandbox refuses ends the demo with status 2 and a message naming it;
# - the demo's options come in any order, and the arguments after them go to quenbo, which
#   runs on the demo's folders;
# - the address the demo prints is the sandbox's: while the window runs, the window's
#   requests arrive there and its gateway and pictures hold every answer for the --latency
#   given; with --today its start-up list shows coupons; stopping the demo stops the sandbox
#   and removes the demo's temporary files.
#
#   test_demo.sh BIN_DIR
#
# BIN_DIR holds quenbo-demo, quenbo, quenbo-pack and quenbo-sandbox.
set -euo pipefail
bin=$(cd "$1" && pwd)
demo=$bin/quenbo-demo

work=$(mktemp -d "${TMPDIR:-/tmp}/quenbo-demo-test.XXXXXX")
# Nothing of the runs reaches the real home folder, and whatever the demo leaves in its
# temporary folder shows.
mkdir -p "$work/home" "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work/tmp QT_QPA_PLATFORM=offscreen
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME QUENBO_DEMO_HOME QUENBO_DEMO_PORT
# The programs may be built with sanitizers; their leak reports are the other suites' business.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0

running=
cleanup() {
  # The demo of the window run, in a process group of its own with its sandbox and window.
  if [ -n "$running" ]; then
    kill -KILL -- "-$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.out "$work"/*.err; do
    [ -s "$log" ] || continue
    echo "-- $(basename "$log") --" >&2
    cat "$log" >&2
  done
  exit 1
}

# run NAME ARGS...: runs the demo to its end with stdout and stderr in $work/NAME.out and
# .err; sets $status.
run() {
  local name=$1
  shift
  status=0
  timeout 120 "$demo" "$@" > "$work/$name.out" 2> "$work/$name.err" || status=$?
}

no_leftovers() {
  [ -z "$(ls -A "$work/tmp")" ] || fail "$1 left $(ls -A "$work/tmp") in TMPDIR"
}

# -- Help ---------------------------------------------------------------------------------------
export QUENBO_DEMO_HOME=$work/help-home
for args in "--help" "-h" "--today --help" "--latency 5 -h"; do
  # shellcheck disable=SC2086 # the words of the case are the arguments
  run help $args
  [ "$status" -eq 0 ] || fail "$args: status $status"
  for text in "Usage: quenbo-demo" "--today" "--latency MS" "QUENBO_DEMO_HOME" \
    "QUENBO_DEMO_PORT" "passed to quenbo" "/__control/fault"; do
    grep -qF -- "$text" "$work/help.out" || fail "$args: the usage does not name $text"
  done
  # Neither quenbo's own help nor a started sandbox.
  ! grep -q "Layout:" "$work/help.out" || fail "$args printed quenbo's help"
  [ ! -s "$work/help.err" ] || fail "$args wrote on stderr"
  [ ! -e "$QUENBO_DEMO_HOME" ] || fail "$args made the demo's folders"
  no_leftovers "$args"
done
unset QUENBO_DEMO_HOME

# -- A latency the sandbox refuses --------------------------------------------------------------
for args in "--latency abc" "--latency=60001" "--latency -1" "--today --latency 1.5" \
  "--latency="; do
  value=${args##*[ =]}
  # shellcheck disable=SC2086
  run latency $args --version
  [ "$status" -eq 2 ] || fail "$args: status $status"
  grep -qF -- "quenbo-demo: --latency must be a number of milliseconds from 0 to 60000, not $value" \
    "$work/latency.err" || fail "$args: the message does not name the value"
  grep -qF "Try 'quenbo-demo --help'." "$work/latency.err" || fail "$args: no pointer to --help"
  ! grep -q "sandbox at" "$work/latency.err" || fail "$args: a sandbox was announced"
  [ ! -s "$work/latency.out" ] || fail "$args: quenbo ran"
  no_leftovers "$args"
done
run latency --latency
[ "$status" -eq 2 ] || fail "--latency without a value: status $status"
grep -q "needs a number of milliseconds" "$work/latency.err" || fail "--latency without a value"

# -- Options in any order, quenbo's arguments after them ----------------------------------------
export QUENBO_DEMO_HOME=$work/demo-home
for args in "--version" "--today --latency 0 --version" "--latency=0 --today --version" \
  "--today -- --version"; do
  # shellcheck disable=SC2086
  run version $args
  [ "$status" -eq 0 ] || fail "$args: status $status"
  grep -q "^quenbo " "$work/version.out" || fail "$args: quenbo did not print its version"
  grep -qF "$QUENBO_DEMO_HOME/data/quenbo/skin.isn" "$work/version.out" ||
    fail "$args: quenbo did not run on the demo's folders"
  grep -q "^quenbo-demo: sandbox at http://127\.0\.0\.1:[0-9]*$" "$work/version.err" ||
    fail "$args: the sandbox's address was not printed"
  no_leftovers "$args"
done
unset QUENBO_DEMO_HOME

# -- The window against the printed address, with a latency -------------------------------------
latency_ms=700
setsid "$demo" --latency "$latency_ms" --today > "$work/window.out" 2> "$work/window.err" &
running=$!
base=
for _ in $(seq 300); do
  base=$(sed -n 's/^quenbo-demo: sandbox at //p' "$work/window.err")
  [ -n "$base" ] && break
  sleep 0.1
done
[ -n "$base" ] || fail "the demo printed no address"

# The window's first requests reach that address: the start-up list and the top categories.
requests() { curl -s --max-time 10 "$base/__control/requests"; }
for _ in $(seq 600); do
  asked=$(requests)
  [[ $asked == *"/index.xml"* && $asked == *"taobao.itemcats.get"* ]] && break
  sleep 0.1
done
[[ $asked == *"/index.xml"* && $asked == *"taobao.itemcats.get"* ]] ||
  fail "the window asked the sandbox for nothing: $asked"
# The eight favourites --today stored are checked, in one call, once the start-up list is back.
for _ in $(seq 600); do
  asked=$(requests)
  [[ $asked == *"taobao.tbk.item.info.upgrade.get"* ]] && break
  sleep 0.1
done
[ "$(grep -c "taobao.tbk.item.info.upgrade.get" <<< "$asked")" = 1 ] ||
  fail "the demo's favourites were not checked in one call: $asked"

# time_to_first_byte PATH: the HTTP status and seconds to the first byte of a GET of PATH.
time_to_first_byte() {
  curl -s -o /dev/null --max-time 30 -w '%{http_code} %{time_starttransfer}' "$base$1"
}
# --today's start-up list is in today's item search's format, with coupons among its items.
startup=$(curl -s --max-time 10 "$base/index.xml")
grep -q "<promotion_title>商品券</promotion_title>" <<< "$startup" ||
  fail "no coupon in the start-up list: ${startup:0:300}"
picture=$(grep -o "<pict_url>[^<]*</pict_url>" <<< "$startup" | head -n 1 | sed 's/<[^>]*>//g')
[[ $picture == "$base/pic/"* ]] || fail "no picture address in the start-up list: $picture"
for path in "${picture#"$base"}_310x310.jpg" "/router/rest?method=taobao.itemcats.get"; do
  read -r code seconds <<< "$(time_to_first_byte "$path")"
  [ "$code" = 200 ] || fail "$path: HTTP status $code"
  held=$(echo "$seconds * 1000 >= $latency_ms" | bc)
  [ "$held" = 1 ] || fail "$path answered after $seconds s, within the latency of $latency_ms ms"
done

# Stopped as a terminal stops it, the demo takes its sandbox and its temporary files along.
kill -TERM -- "-$running"
status=0
wait "$running" || status=$?
running=
[ "$status" -eq 143 ] || fail "the stopped demo ended with status $status"
! curl -s --max-time 5 -o /dev/null "$base/" || fail "the sandbox still answers at $base"
no_leftovers "the window run"
echo "PASS"
