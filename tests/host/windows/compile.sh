#!/usr/bin/env bash
# Builds the host's Windows sources with mingw-w64 (posix threads: the default lacks std::thread)
# into quendral.exe against the stub engine, warnings as errors.
set -euo pipefail
src=$1   # the repository's src/
out=$2   # output folder
stub=$(dirname "$0")/stub_engine.cpp
mkdir -p "$out"
win=$src/host/windows
x86_64-w64-mingw32-windres -I "$win" -i "$win/quendral.rc" -o "$out/quendral_res.o"
x86_64-w64-mingw32-g++-posix -std=c++20 -municode -mwindows -static -Wall -Wextra -Wpedantic -Werror \
  -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE \
  -I "$win" -I "$src/host" \
  "$win"/*.cpp "$src/host/hand_over.cpp" "$stub" "$out/quendral_res.o" \
  -luser32 -lgdi32 -ldwmapi -ladvapi32 -lole32 -lshell32 \
  -o "$out/quendral.exe"
echo "built $out/quendral.exe"
