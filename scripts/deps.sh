#!/usr/bin/env bash
# Installs from Debian's archive whatever building, playing and testing the game
# needs and is not there yet, and the packages named as arguments (what one script
# needs besides). Quick when everything is installed already.
set -euo pipefail

packages=(
  g++ cmake make locales
  qt6-base-dev qt6-multimedia-dev qt6-translations-l10n
  libgtest-dev libbenchmark-dev clang-format
  pkg-config libmicrohttpd-dev libsqlite3-dev libpqxx-dev postgresql libssl-dev tzdata
  libxml2-dev
  nginx curl
  fonts-wqy-microhei
  xvfb xauth
  "$@"
)

"$(dirname "$0")/install-missing.sh" "${packages[@]}"

# A locale with a decimal comma, for the test that records never take the player's.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
