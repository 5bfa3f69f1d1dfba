#!/usr/bin/env bash
# Runs one test command in a home, runtime folder and temporary folder of its own, so that no
# two tests (nor two copies of one) share a file, a lock or a socket, and none reaches the
# user's own. The folders live under ROOT-<uid>/<pid> and are removed afterwards; those of runs
# that were killed are removed by the next run. The paths stay short: sockets made in them (a
# keyring's, a bus's) must fit in 107 bytes.
#   private_env.sh ROOT NAME COMMAND [ARGS...]
set -uo pipefail
root=$1-$(id -u)
name=$2
shift 2

mkdir -p -m 700 "$root"
for left in "$root"/[0-9]*; do
  [ -d "$left" ] || continue
  kill -0 "${left##*/}" 2>/dev/null && continue
  chmod -R u+rwx "$left" 2>/dev/null
  rm -rf "$left"
done

dir=$root/$$
rm -rf "$dir"
mkdir -p -m 700 "$dir/h" "$dir/r" "$dir/t" || exit 1
echo "$name" > "$dir/test"
# npm's download cache stays the user's: a private home would fetch every package again.
export npm_config_cache="${npm_config_cache:-${HOME:-$dir/h}/.npm}"
export HOME=$dir/h XDG_RUNTIME_DIR=$dir/r TMPDIR=$dir/t
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME

"$@" &
child=$!
# CTest's time-out ends this script: the test goes with it.
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
wait "$child"
rc=$?
while kill -0 "$child" 2>/dev/null; do
  wait "$child"
  rc=$?
done
chmod -R u+rwx "$dir" 2>/dev/null
rm -rf "$dir"
exit "$rc"
