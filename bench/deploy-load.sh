#!/usr/bin/env bash
# The deployment of deploy/local.sh (nginx in front of two qob-site processes on one
# PostgreSQL) under qob-site-load through nginx, and what each part of it spent of the
# machine's processor: PostgreSQL (all its processes), the two sites, nginx. From that,
# the processor time PostgreSQL takes for a publication and for a ranking page, which
# says how much one PostgreSQL server carries whatever number of sites stand before it.
#
#   bench/deploy-load.sh [BUILD] [RECORDS] [RANKINGS] [CLIENTS] [SOURCES]
#
# BUILD holds qob-site and qob-site-load (default build/). The clients come from SOURCES
# addresses (127.0.0.2 on). The cluster is the tests' (tests/site/pg-cluster.sh), with
# fsync off: the figures are processor time, the disk's flushes are apart (pg_test_fsync
# tells them for a disk).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export QOB_BUILD="${1:-$root/build}"
records="${2:-2000}"
rankings="${3:-20000}"
clients="${4:-32}"
sources="${5:-16}"

state=$(mktemp -d /tmp/qob-deploy-load.XXXXXX)
cleanup() {
    "$root/deploy/local.sh" stop "$state" >/dev/null 2>&1 || true
    rm -rf "$state"
}
trap cleanup EXIT
"$root/deploy/local.sh" start "$state" --publications-per-minute 0 >/dev/null
. "$state/env"
postmaster=$(head -n 1 "$(cat "$state/postgresql/dir")/data/postmaster.pid")
nginx_master=$(cat "$QOB_DEPLOY_DIR/nginx/nginx.pid")
ticks=$(getconf CLK_TCK)

# Processor time in clock ticks of a process and its children, those that run (and with
# CHILDREN set, those that have ended and were waited for).
cpu_of() {
    local pid=$1 total=0 child f
    read -r -a f <<<"$(sed 's/.*) //' "/proc/$pid/stat")"
    # After the command: field 12 utime, 13 stime, 14 cutime, 15 cstime (0-based 11..14).
    total=$((f[11] + f[12] + f[13] + f[14]))
    for child in $(pgrep -P "$pid" || true); do
        read -r -a f <<<"$(sed 's/.*) //' "/proc/$child/stat" 2>/dev/null || echo)"
        [ ${#f[@]} -gt 12 ] && total=$((total + f[11] + f[12]))
    done
    echo "$total"
}
snapshot() {
    echo "$(cpu_of "$postmaster") $(($(cpu_of "$QOB_SITE1_PID") + $(cpu_of "$QOB_SITE2_PID"))) $(cpu_of "$nginx_master")"
}
ms() { awk -v t="$1" -v n="$2" -v k="$ticks" 'BEGIN { printf "%.3f", (n > 0 ? t * 1000 / k / n : 0) }'; }

echo "machine: $(nproc) cores; nginx on 127.0.0.1:$QOB_NGINX_PORT, sites on $QOB_SITE1_PORT and $QOB_SITE2_PORT"
run_phase() {
    local what=$1 count before after
    shift
    read -r -a before <<<"$(snapshot)"
    "$QOB_BUILD/bin/qob-site-load" --port "$QOB_NGINX_PORT" --clients "$clients" \
        --sources "$sources" --seconds 300 "$@" | tee "$state/$what.out"
    read -r -a after <<<"$(snapshot)"
    count=$(sed -n "s/^$what: \([0-9]*\) requests.*/\1/p" "$state/$what.out")
    printf '%s: processor time a request: PostgreSQL %s ms, the sites %s ms, nginx %s ms\n' \
        "$what" "$(ms $((after[0] - before[0])) "$count")" "$(ms $((after[1] - before[1])) "$count")" \
        "$(ms $((after[2] - before[2])) "$count")"
}
# The records are made before the publications start; their time is the loader's alone.
run_phase publications --records "$records" --rankings 0
run_phase rankings --records 0 --rankings "$rankings"
echo "stored: $(psql -X -At -d "$QOB_DATABASE" -c 'SELECT COUNT(*), COUNT(DISTINCT seal) FROM scores')"
