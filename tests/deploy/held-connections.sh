#!/usr/bin/env bash
# One address (127.0.0.1) holds 1000 connections that never finish a request: half a
# request line each, then a byte a second, each opened again shortly after it is closed.
# Meanwhile a visitor from 127.0.0.2 asks for the ranking every 20 ms on a new connection:
# every request is answered 200, with a p99 under 100 ms (qob-site-load --hold, --probe).
#
#   held-connections.sh BUILD site    qob-site alone, on SQLite, with --header-timeout 2:
#       the address holds at most its 64 connections, none of them longer than about 2 s,
#       and its refused connections are counted in the log, not written a line each
#   held-connections.sh BUILD nginx   through nginx in front of two sites (deploy/local.sh)
#       with the shipped configuration: no held connection lasts past its 10 s
#       client_header_timeout
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build=${1:?build folder}
mode=${2:?site or nginx}
. "$here/load-results.sh"

work=$(mktemp -d /tmp/qob-held.XXXXXX)
site_pid=""
cleanup() {
    [ -z "$site_pid" ] || { kill "$site_pid" 2>/dev/null || true; wait "$site_pid" 2>/dev/null || true; }
    [ "$mode" != nginx ] || QOB_BUILD="$build" "$root/deploy/local.sh" stop "$work/deployment" || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

case "$mode" in
site)
    "$build/bin/qob-site" --listen 127.0.0.1:0 --db "sqlite:$work/scores.db" --header-timeout 2 \
        >"$work/site.out" 2>"$work/site.log" &
    site_pid=$!
    port=""
    for _ in $(seq 200); do
        port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/site.out")
        [ -n "$port" ] && break
        sleep 0.05
    done
    [ -n "$port" ] || fail "qob-site did not start: $(cat "$work/site.log")"
    probes=250 longest=3.5
    ;;
nginx)
    QOB_BUILD="$build" "$root/deploy/local.sh" start "$work/deployment"
    . "$work/deployment/env"
    port=$QOB_NGINX_PORT
    probes=650 longest=11.5
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

"$build/bin/qob-site-load" --port "$port" --hold 1000 --probe "$probes" --records 0 --rankings 0 \
    >"$work/load" 2>&1 || true
cat "$work/load"
check_probe "$work/load" 100
held=$(held_figure "$work/load" longest)
at_most "$held" "$longest" || fail "a held connection stayed open $held s, longer than $longest s"

if [ "$mode" = site ]; then
    closed=$(held_figure "$work/load" closed)
    [ "$closed" -gt 1000 ] || fail "the site closed only $closed of the held connections"
    # Stopped, the site writes the count of what it refused since its last summary, and the
    # most connections the address held at once as the site counted them (the load
    # generator's own count also takes those the kernel has made but the site not yet taken).
    kill "$site_pid"
    wait "$site_pid" || fail "qob-site did not stop cleanly"
    site_pid=""
    most=$(sed -n 's/.*connections: at most \([0-9]*\) of one address were open at once.*/\1/p' \
        "$work/site.log")
    [ -n "$most" ] || fail "the site did not tell the most connections one address held"
    at_most "$most" 64 || fail "$most connections of one address were open at once, over its 64"
    lines=$(grep -c ' http: ' "$work/site.log" || true)
    at_most "$lines" 1000 || fail "$closed refused connections wrote $lines lines to the log"
    grep ' http: connections refused.*: 127\.0\.0\.1 [0-9]' "$work/site.log" ||
        fail "the log does not count the refused connections: $(grep ' http: ' "$work/site.log" | tail -n 5)"
fi
