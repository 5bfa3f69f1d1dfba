#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Arguments go to the program
# (a PDF, PNG or JPEG path opens that file).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/quendral "$@"
