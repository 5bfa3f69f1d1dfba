#!/bin/sh
# Runs a test binary against a keyring of its own, never the user's: "unlocked" (a fresh
# keyring, unlocked), "locked" (one that exists but is locked) or "nobus" (no desktop bus).
set -eu
mode=$1
shift
tmp=$(mktemp -d "${TMPDIR:-/tmp}/quendral-keyring.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -m 700 "$tmp/run" "$tmp/data" "$tmp/config" "$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export QUENDRAL_KEYRING_MODE="$mode"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_SESSION_VERSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID \
  GNOME_KEYRING_CONTROL DBUS_SESSION_BUS_ADDRESS || true

case "$mode" in
nobus)
  DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/run/no-bus-here" "$@"
  ;;
unlocked)
  dbus-run-session -- sh -c 'printf "test-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
  ;;
locked)
  dbus-run-session -- sh -c '
    printf "test-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
      org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
    "$@"' sh "$@"
  ;;
*)
  echo "keyring_session.sh: unknown mode $mode" >&2
  exit 2
  ;;
esac
