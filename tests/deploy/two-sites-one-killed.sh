#!/usr/bin/env bash
# The deployment of deploy/nginx/qob-site.conf (deploy/local.sh: nginx in front of two
# qob-site processes with --trust-proxy on one PostgreSQL database) under qob-site-load:
# 16 clients from eight addresses (127.0.0.2 to 127.0.0.9) publish 1000 records, each
# twice, then read 4000 ranking pages, all through nginx. When a quarter of the records
# are stored, one site is killed with kill -9; it is started again after the load. Then:
#   - every publication was answered (nginx passed the killed site's requests on);
#   - every record answered as published (accepted or already published) is stored, and
#     no record is stored twice or answered "accepted" twice;
#   - the publication limit per address held over both processes: no address made more
#     than its N a minute (the sites' clock stands still, so the whole run is one
#     minute), counted by the address nginx saw, not nginx's own; every address met it;
#   - both processes answer every ranking page alike.
#
#   two-sites-one-killed.sh BUILD
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build=${1:?build folder}
. "$here/load-results.sh"
export QOB_BUILD="$build"

limit=160  # publications per address and minute: 250 tries an address, 1000 in all
records=1000
sources=8

work=$(mktemp -d /tmp/qob-two-sites.XXXXXX)
load_pid=""
cleanup() {
    [ -z "$load_pid" ] || { kill "$load_pid" 2>/dev/null || true; wait "$load_pid" 2>/dev/null || true; }
    "$root/deploy/local.sh" stop "$work/deployment" || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    [ -z "${QOB_DEPLOY_DIR:-}" ] || tail -n 5 "$QOB_DEPLOY_DIR"/site*.log "$QOB_DEPLOY_DIR/nginx/error.log" >&2 || true
    exit 1
}
started=$SECONDS

"$root/deploy/local.sh" start "$work/deployment" --clock "2026-3-4 12:00:00" \
    --publications-per-minute "$limit"
. "$work/deployment/env"
sql() { psql -X -q -At -d "$QOB_DATABASE" -c "$1"; }

"$build/bin/qob-site-load" --port "$QOB_NGINX_PORT" --clients 16 --sources "$sources" \
    --records "$records" --rankings 4000 --seconds 120 --answers "$work/answers" \
    >"$work/load" 2>&1 &
load_pid=$!
stored=0
while kill -0 "$load_pid" 2>/dev/null; do
    stored=$(sql "SELECT COUNT(*) FROM scores" 2>/dev/null || echo 0)
    [ "$stored" -ge $((records / 4)) ] && break
    sleep 0.05
done
kill -0 "$load_pid" 2>/dev/null || fail "the load ended before a site could be killed: $(cat "$work/load")"
kill -9 "$QOB_SITE1_PID"
echo "killed site 1 (kill -9) with $stored records stored"
load_status=0
wait "$load_pid" || load_status=$?
load_pid=""
cat "$work/load"
[ "$load_status" -eq 0 ] || fail "qob-site-load ended with status $load_status"
"$root/deploy/local.sh" site "$work/deployment" 1
. "$work/deployment/env"

# nginx met the killed site, and passed its requests on.
grep -q 'upstream' "$QOB_DEPLOY_DIR/nginx/error.log" || fail "nginx never met the killed site"
echo "nginx on the killed site: $(grep -c 'upstream' "$QOB_DEPLOY_DIR/nginx/error.log") errors, e.g." \
    "$(grep -o '[^,]*upstream[^,]*' "$QOB_DEPLOY_DIR/nginx/error.log" | head -n 1)"

# Every publication answered, each answered as published stored once.
[ "$(load_figure "$work/load" publications failed)" = 0 ] || fail "publications went unanswered"
[ "$(wc -l <"$work/answers")" -eq $((2 * records)) ] || fail "not every publication has its answer"
sql "SELECT player_name, COUNT(*) FROM scores GROUP BY player_name" >"$work/stored"
awk -F'|' -v records="$records" '
    FNR == NR { sent[$1] = 1; if ($2 == "accepted" || $2 == "already-published") published[$1] = 1
                if ($2 == "accepted") accepted[$1]++; next }
    { stored[$1] = $2 }
    END {
        bad = 0
        for (r in published) if (stored[r] != 1) { print "answered as published, stored " (stored[r] + 0) " times: " r; bad = 1 }
        for (r in stored) if (!(r in sent)) { print "stored but never sent: " r; bad = 1 }
        for (r in accepted) if (accepted[r] > 1) { print "answered accepted twice: " r; bad = 1 }
        n = 0; for (r in published) n++
        if (n < records / 2) { print "only " n " records published"; bad = 1 }
        exit bad
    }' FS=' ' "$work/answers" FS='|' "$work/stored" || fail "records lost or stored twice (above)"
echo "stored: $(wc -l <"$work/stored") records, each once; every one answered as published among them"

# The limit per address, over both processes.
for k in $(seq 2 $((sources + 1))); do
    address=127.0.0.$k
    through=$(awk -v a="$address" '$3 == a && ($2 == "accepted" || $2 == "already-published")' "$work/answers" | wc -l)
    refused=$(awk -v a="$address" '$3 == a && $2 == "refused"' "$work/answers" | wc -l)
    at_most "$through" "$limit" || fail "$address published $through times, over its $limit"
    [ "$refused" -gt 0 ] || fail "$address never met its limit: the test shows nothing"
done
sql "SELECT published_by, COUNT(*) FROM scores GROUP BY published_by" >"$work/by"
awk -F'|' -v n="$sources" -v limit="$limit" '
    { split($1, a, "."); if ($1 !~ /^127\.0\.0\.[0-9]+$/ || a[4] < 2 || a[4] > n + 1 || $2 > limit) bad = 1 }
    END { exit bad }' "$work/by" || fail "records stored under addresses other than the clients': $(cat "$work/by")"
for n in 1 2; do
    grep -q ' GET /qob/list/' "$QOB_DEPLOY_DIR/site$n.log" || fail "site $n took no publication"
done
echo "publications per address: at most $limit, over both sites; stored by address: $(tr '\n' ' ' <"$work/by")"

# Both processes show the same rankings.
pages=(/qob/sslist.htm "/qob/sslist.htm?verified=1")
for mode in game sport lim; do
    for period in all week today; do pages+=("/qob/sslist.htm?mode=$mode&period=$period"); done
done
for page in "${pages[@]}"; do
    curl -sf "http://127.0.0.1:$QOB_SITE1_PORT$page" >"$work/page1" || fail "site 1 did not answer $page"
    curl -sf "http://127.0.0.1:$QOB_SITE2_PORT$page" >"$work/page2" || fail "site 2 did not answer $page"
    cmp -s "$work/page1" "$work/page2" || fail "the sites differ on $page: $(diff "$work/page1" "$work/page2" | head -n 5)"
done
curl -sf "http://127.0.0.1:$QOB_SITE1_PORT/qob/sslist.htm" >"$work/page1"
grep -q '负载' "$work/page1" || fail "the ranking shows none of the records"
echo "both sites answer the ${#pages[@]} ranking pages alike; $((SECONDS - started)) s in all"
