#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh) and checks them as a player and a
# site's operator meet them:
#   - lintian finds no error and no warning in either package;
#   - the menu entry passes desktop-file-validate, the AppStream file
#     appstreamcli validate --no-net;
#   - apt-get installs both packages with what they depend on;
#   - the game, started by a player (not root) with the menu entry's command under
#     Xvfb, draws its board with the installed pictures, saves a record through its
#     real window (driven with xdotool) in the player's own folder, and the installed
#     qob-record finds it sound;
#   - the site's unit passes systemd-analyze verify, and its service command (the
#     unit's ExecStart, with its user, folder and environment, run without systemd)
#     serves /qob/ping, takes that record, and ranks it from its database under
#     /var/lib/qob-site, also after a restart;
#   - the nginx configuration of deploy/ is installed as the site's example.
# Purges both packages at the end, so that the next run installs them afresh.
# Run as root (apt-get, the site's system user).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
started=$SECONDS

if [ "$(id -u)" -ne 0 ]; then
    echo "test-packages: run as root: it installs and purges the packages" >&2
    exit 2
fi

"$root/scripts/package.sh"
"$root/scripts/deps.sh" lintian desktop-file-utils appstream xdotool imagemagick curl man-db

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
game_deb="$root/build-deb/qob_${version}_${arch}.deb"
site_deb="$root/build-deb/qob-site_${version}_${arch}.deb"

work=$(mktemp -d)
chmod 755 "$work"
pids=()
site_user_existed=false
getent passwd qob-site >/dev/null && site_user_existed=true

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q qob qob-site >/dev/null 2>&1 || true
    if ! $site_user_existed && getent passwd qob-site >/dev/null; then
        userdel qob-site 2>/dev/null || true
        getent group qob-site >/dev/null && groupdel qob-site 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "test-packages: FAILED: $*" >&2
    exit 1
}

step() {
    echo
    echo "== $* ($((SECONDS - started)) s)"
}

step "lintian"
lintian_status=0
lintian --fail-on error,warning --pedantic -I "$game_deb" "$site_deb" >"$work/lintian" 2>&1 ||
    lintian_status=$?
grep -v '^running with root privileges' "$work/lintian" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings (above)"

step "apt-get install"
# A package left by an earlier run that stopped half-way goes first.
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q qob qob-site >/dev/null 2>&1 || true
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$game_deb" "$site_deb"
for p in qob qob-site; do
    dpkg-query -W -f='${Status}' "$p" | grep -q 'install ok installed' || fail "$p is not installed"
done

step "menu entry and AppStream metadata"
desktop=/usr/share/applications/qob.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
metainfo=$(dpkg -L qob | grep '^/usr/share/metainfo/.*\.metainfo\.xml$')
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
grep -q "<launchable type=\"desktop-id\">qob.desktop</launchable>" "$metainfo" ||
    fail "$metainfo does not launch qob.desktop"
for size in 16 48 64 128 256; do
    [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/qob.png" ] || fail "no ${size}px icon"
done

step "the game from its menu entry, as a player"
player_home="$work/player"
mkdir -p "$player_home"
chown nobody:nogroup "$player_home"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -ac 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

# The command as a desktop starts it: Exec without its field codes, found on the
# session's PATH (which holds /usr/games on Debian).
command=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ %[fFuUdDnNickvm]//g')
# shellcheck disable=SC2086
setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$player_home" DISPLAY="$DISPLAY" LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
    $command >"$work/game.log" 2>&1 &
game=$!
pids+=("$game")

# Waits for a window whose title is exactly $1 and prints its id.
window_titled() {
    local id
    for _ in $(seq 200); do
        kill -0 "$game" 2>/dev/null || { cat "$work/game.log" >&2; fail "the game stopped"; }
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
    fail "no window titled '$1'"
}

main=$(window_titled "霁虹珠台 QOB 3\\.1")
# The board drawn with the tile pictures of /usr/share/qob: over a thousand colours
# (without them, a grey board of two).
sleep 1
import -window "$main" "$work/window.png"
colours=$(convert "$work/window.png" -crop 431x435+27+30 +repage -format %k info:)
((colours > 200)) || fail "the board shows $colours colours: the game did not find its pictures"
# 保留成绩: the button's middle in the window's natural layout (twips / 15).
xdotool mousemove --window "$main" 666 66 click 1
name_box=$(window_titled "霁虹珠台 QOB")
xdotool windowfocus --sync "$name_box"
xdotool type --delay 20 "Player"
xdotool key Return
file_dialog=$(window_titled "QOB")
xdotool windowfocus --sync "$file_dialog"
xdotool key Return

save="$player_home/.local/share/qob/save"
record=""
for _ in $(seq 100); do
    record=$(find "$save" -name 'Player QOB game *.rec' 2>/dev/null | head -n1)
    [ -n "$record" ] && break
    sleep 0.1
done
[ -n "$record" ] || fail "no record in $save (the game's log: $(cat "$work/game.log"))"
echo "saved: $record"
[ "$(stat -c %U "$record")" = nobody ] || fail "the record does not belong to the player"
/usr/games/qob-record verify "$record" | grep -q ': sound rec$' || fail "qob-record: $record is not sound"
kill "$game"
wait "$game" 2>/dev/null || true

step "the site's service command, without systemd"
unit=/lib/systemd/system/qob-site.service
[ -f "$unit" ] || unit=/usr/lib/systemd/system/qob-site.service
value() { sed -n "s/^$1=//p" "$unit" | tail -n1; }
systemd-analyze verify "$unit" || fail "systemd-analyze verify $unit"
[ -d /var/lib/qob-site ] || fail "the package made no /var/lib/qob-site"
[ "$(stat -c %U /var/lib/qob-site)" = "$(value User)" ] ||
    fail "/var/lib/qob-site does not belong to $(value User)"

# The unit's environment: its Environment= lines, then its EnvironmentFile.
declare -A env
while IFS= read -r line; do
    line=${line#Environment=}
    env[${line%%=*}]=${line#*=}
done < <(grep '^Environment=' "$unit")
env_file=$(value EnvironmentFile)
env_file=${env_file#-}
if [ -f "$env_file" ]; then
    while IFS= read -r line; do
        [[ $line =~ ^[A-Za-z_][A-Za-z0-9_]*= ]] || continue
        env[${line%%=*}]=${line#*=}
    done <"$env_file"
fi
# Another server on the default address (a developer's site): a free port then.
listen=${env[QOB_SITE_LISTEN]}
if (exec 3<>"/dev/tcp/${listen%:*}/${listen##*:}") 2>/dev/null; then
    echo "$listen is taken: the site takes a free port instead"
    env[QOB_SITE_LISTEN]=${listen%:*}:0
fi

# ExecStart as systemd expands it: ${NAME} is one word, $NAME alone splits at blanks.
read -ra words <<<"$(value ExecStart)"
argv=()
for word in "${words[@]}"; do
    if [[ $word =~ ^\$([A-Za-z_][A-Za-z0-9_]*)$ ]]; then
        read -ra split <<<"${env[${BASH_REMATCH[1]}]:-}"
        argv+=("${split[@]}")
    else
        while [[ $word =~ \$\{([A-Za-z_][A-Za-z0-9_]*)\} ]]; do
            word=${word/"${BASH_REMATCH[0]}"/${env[${BASH_REMATCH[1]}]:-}}
        done
        argv+=("$word")
    fi
done
echo "ExecStart: ${argv[*]}"

site=""
start_site() {
    : >"$work/site.out"
    (cd "$(value WorkingDirectory)" &&
        exec setpriv --reuid="$(value User)" --regid="$(value Group)" --init-groups \
            "${argv[@]}") >"$work/site.out" 2>"$work/site.err" &
    site=$!
    pids+=("$site")
    for _ in $(seq 100); do
        grep -q 'listening on' "$work/site.out" && break
        kill -0 "$site" 2>/dev/null || { cat "$work/site.err" >&2; fail "qob-site stopped"; }
        sleep 0.1
    done
    address=$(sed -n 's|^qob-site listening on \(http://[^/]*\)/qob/.*|\1|p' "$work/site.out")
    [ -n "$address" ] || fail "qob-site does not listen: $(cat "$work/site.out" "$work/site.err")"
    cat "$work/site.out"
}
start_site

[ "$(curl -fsS "$address/qob/ping")" = "qob-site ok" ] || fail "/qob/ping does not answer as qob-site"
curl -fsS -o /dev/null "$address/qob/ssindex.htm" || fail "the installed help pages are not served"
# Published as the game sends it: every byte but A-Z a-z 0-9 - . _ ~ as %XX (curl's own
# encoding writes a blank as "+", which the site rightly takes as a "+").
reccode=$(perl -0777 -pe 's/([^A-Za-z0-9\-._~])/sprintf("%%%02X", ord($1))/ge' "$record")
curl -fsS -D "$work/published.head" -o "$work/published.htm" \
    "$address/qob/list/?act=viewform&reccode=$reccode"
grep -qi '^X-Qob-Publication: accepted' "$work/published.head" ||
    fail "the record was not accepted: $(sed 's/<[^>]*>//g' "$work/published.htm" | grep -v '^\s*$')"
curl -fsS "$address/qob/sslist.htm?mode=game" | grep -q 'Player' || fail "the ranking lacks the record"

# Stopped and started again, the site ranks the record from its database.
kill "$site"
wait "$site" 2>/dev/null || true
database=${env[QOB_SITE_DB]#sqlite:}
[ -s "$database" ] || fail "no database at $database"
[[ $database == /var/lib/qob-site/* ]] || fail "the database $database is not under /var/lib/qob-site"
[ "$(stat -c %U "$database")" = "$(value User)" ] || fail "$database does not belong to the site's user"
start_site
curl -fsS "$address/qob/sslist.htm?mode=game" | grep -q 'Player' ||
    fail "after a restart the ranking lacks the record"
kill "$site"
wait "$site" 2>/dev/null || true

step "the nginx example"
example=/usr/share/doc/qob-site/examples/nginx/qob-site.conf
cmp -s "$example" "$root/deploy/nginx/qob-site.conf" || fail "$example is not deploy/nginx/qob-site.conf"

step "purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q qob qob-site >/dev/null
[ ! -e /var/lib/qob-site ] || fail "purging qob-site left /var/lib/qob-site"
[ ! -e /usr/games/qob ] || fail "purging qob left /usr/games/qob"

echo
echo "test-packages: all checks passed in $((SECONDS - started)) s"
