#!/usr/bin/env bash
# The website as its database grows: for SQLite and PostgreSQL, databases of 1 000,
# 100 000 and 1 000 000 scores built through the site's own storage code
# (qob-site-growth fill), then qob-site on each: the costs that could grow timed one
# request at a time (qob-site-growth probe), 32 clients of qob-site-load, the longest
# write transaction the site held, and the database's size. Prints one table. Takes
# minutes (about a quarter of an hour on two cores); not part of the tests.
#
#   bench/site-growth.sh [BUILD] [SIZES...]
#
# BUILD is a build folder with qob-site, qob-site-load and qob-site-growth (default
# build/). The PostgreSQL cluster is the tests' (tests/site/pg-cluster.sh) with
# PostgreSQL's own durability (fsync and synchronous commit on); SQLite has the site's own
# settings (WAL, full synchronisation).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 100000 1000000)
records=1000
rankings=10000
now='2026-12-13 12:00:00'

work=$(mktemp -d /tmp/qob-site-growth.XXXXXX)
site=""
cleanup() {
    [ -n "$site" ] && kill "$site" 2>/dev/null || true
    wait 2>/dev/null || true
    bash "$root/tests/site/pg-cluster.sh" stop "$work/postgresql" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

QOB_PG_DURABLE=1 bash "$root/tests/site/pg-cluster.sh" start "$work/postgresql" >/dev/null
maintenance=$(cat "$work/postgresql/url")
psql_() { psql -X -q -At -d "$maintenance" "$@"; }
# A database of the cluster's, as a libpq address.
database() { echo "postgresql://qob@/$1?host=${maintenance#*host=}"; }

# Starts qob-site on a free port, which it leaves in $port; its clock is the fill's.
start_site() {
    local db=$1 log=$2
    "$build/bin/qob-site" --listen 127.0.0.1:0 --db "$db" --publications-per-minute 0 \
        --time-zone UTC --clock "2026-12-13 12:00:00" >"$log.out" 2>"$log" &
    site=$!
    for _ in $(seq 300); do
        port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$log.out")
        [ -n "$port" ] && return
        sleep 0.1
    done
    echo "qob-site did not start: $(cat "$log.out" "$log")" >&2
    exit 1
}
stop_site() {
    kill "$site"
    wait "$site" || true
    site=""
}

rows=()
for db in sqlite postgresql; do
    for size in "${sizes[@]}"; do
        echo "== $db, $size scores" >&2
        if [ "$db" = sqlite ]; then
            address="sqlite:$work/growth-$size.db"
        else
            psql_ -c "CREATE DATABASE growth_$size"
            address=$(database "growth_$size")
        fi
        fill=$("$build/bin/qob-site-growth" fill "$address" "$size" --now "$now")
        echo "$fill" >&2
        # As on a live site some time after so many new rows: autovacuum's work done (the
        # planner's statistics, the visibility map that lets a count read the index alone),
        # the rows written out of the log (a checkpoint).
        if [ "$db" = postgresql ]; then
            psql -X -q -d "$address" -c "VACUUM ANALYZE" -c CHECKPOINT
        fi
        log="$work/$db-$size.log"
        start_site "$address" "$log"
        probe=$("$build/bin/qob-site-growth" probe "$port" --requests 200)
        echo "$probe" >&2
        load=$("$build/bin/qob-site-load" --port "$port" --clients 32 --records "$records" \
            --rankings "$rankings" --seconds 300)
        echo "$load" >&2
        stop_site
        longest=$(sed -n 's/.*longest write transaction took \([0-9.]*\) ms.*/\1/p' "$log.out")
        if [ "$db" = sqlite ]; then
            bytes=$(du -cb "$work/growth-$size.db"* | tail -n 1 | cut -f1)
        else
            bytes=$(psql_ -c "SELECT pg_database_size('growth_$size')")
        fi
        p() { echo "$probe" | awk -v k="$1" '$1 == "probe" && $2 == k { printf "%s / %s", $3, $4 }'; }
        l() { echo "$load" | awk -v k="$1" -F'[ ,]+' '$1 == k":" {
            for (i = 1; i <= NF; i++) { if ($i ~ /\/s$/) r = $i; if ($i == "p50") a = $(i+1); if ($i == "p99") b = $(i+1) }
            printf "%s, %s / %s", r, a, b }'; }
        refused=$(echo "$load" | sed -n 's/.*refused \([0-9]*\).*/\1/p' | head -n 1)
        failed=$(echo "$load" | sed -n 's/^publications:.*failed \([0-9]*\).*/\1/p')
        rows+=("| $db | $size | $(p week-all-modes) | $(p replayed-only) | $(p today-one-mode) | $(p publication) | $(l publications) | ${refused:-?} refused, ${failed:-?} failed | $(l rankings) | $longest ms | $((bytes / 1048576)) MB |")
        [ "$db" = postgresql ] && psql_ -c "DROP DATABASE growth_$size"
        rm -f "$work/growth-$size.db"*
    done
done

echo
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "one request at a time, p50 / p99 in ms; 32 clients of qob-site-load: rate, p50 / p99 in ms"
echo
echo "| database | scores | this week, all modes | replayed only | today, one mode | a publication | 32 publishers | refusals | 32 readers | longest write | size |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
