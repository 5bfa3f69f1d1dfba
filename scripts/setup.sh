#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, then configures and builds.
# Safe to run twice; quick when nothing changed.
#   scripts/setup.sh          developer build in build/
#   scripts/setup.sh ci       warnings as errors, sanitizers, in build-ci/
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}

mapfile -t wanted < <(grep -v -E '^\s*(#|$)' scripts/packages.txt)
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The language-model runtime needs Node.js 20 or later (Debian 12's own nodejs is 18).
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 20 ]; then
  echo "setup: Node.js 20 or later is needed for the model runtime (found: $(node --version 2>/dev/null || echo none))." >&2
  echo "setup: install it (for example from the NodeSource packages) and run this script again." >&2
  exit 1
fi

# The language-model runtime's own packages, pinned by its lock file. Optional packages are the
# GPU and other-platform builds of llama.cpp (about 600 MB); install scripts would try to
# download or compile llama.cpp, and the CPU build ships prebuilt in @node-llama-cpp/linux-x64.
if [ -f runtime/llm/package-lock.json ]; then
  if [ ! -d runtime/llm/node_modules ] || [ runtime/llm/package-lock.json -nt runtime/llm/node_modules ]; then
    (cd runtime/llm && npm ci --omit=optional --ignore-scripts --no-audit --no-fund)
    touch runtime/llm/node_modules
  fi
fi

# Compiler cache hits across clones of the repository (CI builds a fresh clone each run).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

build_dir=build
[ "$preset" = ci ] && build_dir=build-ci
[ -f "$build_dir/build.ninja" ] || cmake --preset "$preset"
cmake --build "$build_dir"

# "Open with" in file managers: the user's desktop entry for the developer build.
if [ "$preset" = default ] && [ -n "${HOME:-}" ]; then
  apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
  install -D -m 0644 build/quendral.desktop "$apps/quendral.desktop"
  update-desktop-database "$apps" 2>/dev/null || true
fi
