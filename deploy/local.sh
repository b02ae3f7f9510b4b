#!/usr/bin/env bash
# The deployment of deploy/nginx/qob-site.conf on this machine, in a new folder under /tmp:
# a PostgreSQL cluster of its own (tests/site/pg-cluster.sh, on a Unix socket in that
# folder), two qob-site processes on one database of it with --trust-proxy, and nginx as
# a plain process with its own prefix, in front of them on 127.0.0.1, with the shipped
# configuration of which only the addresses are changed.
#
#   deploy/local.sh start STATE [SITE-OPTION...]
#       starts it all; SITE-OPTIONs go to both sites (e.g. --publications-per-minute 100).
#       STATE/env then holds, as shell assignments, QOB_NGINX_PORT, QOB_SITE1_PORT,
#       QOB_SITE2_PORT, QOB_SITE1_PID, QOB_SITE2_PID, QOB_DATABASE and QOB_DEPLOY_DIR,
#       where the logs are (site1.log, site2.log, nginx/error.log, nginx/access.log).
#   deploy/local.sh site STATE N
#       starts site N (1 or 2) again on its port, after it stopped or was killed.
#   deploy/local.sh stop STATE
#       stops it all and removes its folder (STATE stays).
#
# qob-site comes from QOB_BUILD/bin (default: build/ of this tree). Run as root, the
# cluster runs as the user postgres and nginx's workers as nobody.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QOB_BUILD:-$root/build}"
command=${1:?start, site or stop}
state=${2:?state folder}

fail() {
    echo "deploy/local.sh: $*" >&2
    exit 1
}

# Whether process PID runs (a zombie that waits for init to reap it does not).
running() {
    [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null &&
        [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)" != Z ]
}

# Stops a process that is not this shell's child: TERM, then KILL after 10 s.
end_process() {
    local pid=$1
    running "$pid" || return 0
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
        running "$pid" || return 0
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
}

# Site N on PORT (0: a free one) with the options in STATE/site-options; sets its
# QOB_SITEn_PORT and QOB_SITEn_PID in STATE/env.
start_site() {
    local n=$1 port=$2 dir options=() line pid
    dir=$(cat "$state/dir")
    while IFS= read -r line; do options+=("$line"); done <"$state/site-options"
    : >"$dir/site$n.out"
    "$build/bin/qob-site" --listen "127.0.0.1:$port" --db "$(cat "$state/database")" \
        --trust-proxy "${options[@]}" </dev/null >"$dir/site$n.out" 2>>"$dir/site$n.log" &
    pid=$!
    for _ in $(seq 200); do
        port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$dir/site$n.out")
        [ -n "$port" ] && break
        running "$pid" || break
        sleep 0.05
    done
    [ -n "$port" ] && [ "$port" != 0 ] || fail "site $n did not start: $(cat "$dir/site$n.out" "$dir/site$n.log")"
    sed -i "/^QOB_SITE${n}_\(PORT\|PID\)=/d" "$state/env"
    printf 'QOB_SITE%s_PORT=%s\nQOB_SITE%s_PID=%s\n' "$n" "$port" "$n" "$pid" >>"$state/env"
}

# The shipped configuration with this deployment's addresses, and a main configuration
# that keeps every file of nginx in its prefix.
write_nginx_configuration() {
    local dir=$1 port=$2 site1=$3 site2=$4 conf
    conf="$dir/nginx/qob-site.conf"
    sed -e "s|server 127\.0\.0\.1:8601 |server 127.0.0.1:$site1 |" \
        -e "s|server 127\.0\.0\.1:8602 |server 127.0.0.1:$site2 |" \
        -e "s|^\( *\)listen 80;|\1listen 127.0.0.1:$port;|" \
        -e '/^ *listen \[::\]:80;/d' \
        "$root/deploy/nginx/qob-site.conf" >"$conf"
    grep -q "server 127.0.0.1:$site1 " "$conf" && grep -q "server 127.0.0.1:$site2 " "$conf" &&
        grep -q "listen 127.0.0.1:$port;" "$conf" ||
        fail "deploy/nginx/qob-site.conf no longer has the addresses this script changes"
    cat >"$dir/nginx/nginx.conf" <<EOF
worker_processes 2;
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/error.log warn;
worker_rlimit_nofile 16384;
events {
    worker_connections 8192;
}
http {
    access_log $dir/nginx/access.log combined buffer=64k flush=1s;
    client_body_temp_path $dir/nginx/tmp/body;
    proxy_temp_path $dir/nginx/tmp/proxy;
    fastcgi_temp_path $dir/nginx/tmp/fastcgi;
    uwsgi_temp_path $dir/nginx/tmp/uwsgi;
    scgi_temp_path $dir/nginx/tmp/scgi;
    include $conf;
}
EOF
}

# A TCP port nobody listens on, from 20000 to 39999.
free_port() {
    local port
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 20000))
        if [ -z "$(ss -Htln "sport = :$port")" ]; then
            echo "$port"
            return
        fi
    done
    fail "no free port found"
}

stop() {
    [ -f "$state/dir" ] || return 0
    local dir pid
    dir=$(cat "$state/dir")
    if [ -f "$dir/nginx/nginx.pid" ]; then
        pid=$(cat "$dir/nginx/nginx.pid")
        # QUIT lets nginx finish its requests; it is gone within a second here.
        running "$pid" && kill -QUIT "$pid" 2>/dev/null || true
        for _ in $(seq 100); do running "$pid" || break; sleep 0.1; done
        running "$pid" && kill -9 "$pid" 2>/dev/null || true
    fi
    if [ -f "$state/env" ]; then
        end_process "$(sed -n 's/^QOB_SITE1_PID=//p' "$state/env")"
        end_process "$(sed -n 's/^QOB_SITE2_PID=//p' "$state/env")"
    fi
    bash "$root/tests/site/pg-cluster.sh" stop "$state/postgresql" >/dev/null 2>&1 || true
    rm -rf "$dir"
    rm -f "$state/dir" "$state/env" "$state/database" "$state/site-options"
}

case "$command" in
start)
    shift 2
    command -v nginx >/dev/null || fail "nginx is not installed (scripts/deps.sh installs it)"
    [ -x "$build/bin/qob-site" ] || fail "no $build/bin/qob-site: build it first"
    mkdir -p "$state"
    stop  # what an interrupted run left behind
    dir=$(mktemp -d /tmp/qob-deploy.XXXXXX)
    chmod 755 "$dir"
    echo "$dir" >"$state/dir"
    echo "QOB_DEPLOY_DIR=$dir" >"$state/env"
    printf '%s\n' "$@" >"$state/site-options"
    [ $# -gt 0 ] || : >"$state/site-options"

    bash "$root/tests/site/pg-cluster.sh" start "$state/postgresql" >/dev/null
    cluster=$(cat "$state/postgresql/url")
    psql -q -d "$cluster" -c "CREATE DATABASE qob" >/dev/null
    database=${cluster/\/postgres\?//qob?}
    echo "$database" >"$state/database"
    echo "QOB_DATABASE='$database'" >>"$state/env"

    start_site 1 0
    start_site 2 0
    # shellcheck source=/dev/null
    . "$state/env"
    mkdir -p "$dir/nginx/tmp"
    for attempt in 1 2 3 4 5; do
        port=$(free_port)
        write_nginx_configuration "$dir" "$port" "$QOB_SITE1_PORT" "$QOB_SITE2_PORT"
        if nginx -p "$dir/nginx/" -c "$dir/nginx/nginx.conf" -e "$dir/nginx/error.log" \
            </dev/null >>"$dir/nginx/start.log" 2>&1; then
            echo "QOB_NGINX_PORT=$port" >>"$state/env"
            break
        fi
        [ "$attempt" -lt 5 ] || fail "nginx did not start: $(cat "$dir/nginx/start.log")"
    done
    echo "nginx on 127.0.0.1:$port, qob-site on 127.0.0.1:$QOB_SITE1_PORT and" \
        "127.0.0.1:$QOB_SITE2_PORT, PostgreSQL in $(cat "$state/postgresql/dir"); logs in $dir"
    ;;
site)
    n=${3:?site 1 or 2}
    [ "$n" = 1 ] || [ "$n" = 2 ] || fail "no site $n"
    [ -f "$state/env" ] || fail "nothing started in $state"
    port=$(sed -n "s/^QOB_SITE${n}_PORT=//p" "$state/env")
    end_process "$(sed -n "s/^QOB_SITE${n}_PID=//p" "$state/env")"
    start_site "$n" "$port"
    ;;
stop)
    stop
    ;;
*)
    fail "unknown command $command"
    ;;
esac
