#!/usr/bin/env bash
# The application module exports its entry points and nothing else: a symbol of its insides in
# the dynamic table is one a program could bind to. (The linker may leave local entries there;
# nothing binds to those.)
set -euo pipefail
module=$1
exports=$(readelf -W --dyn-syms "$module" |
  awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" && NF >= 8 { sub(/@.*/, "", $8); print $8 }' | c++filt)
entries='^quendral::quendral(CreateApplication|AppMain|AppMayClose|AppEnd)\('
others=$(grep -Ev "$entries" <<<"$exports" || true)
count=$(grep -Ec "$entries" <<<"$exports" || true)
if [ -n "$others" ] || [ "$count" -ne 4 ]; then
  echo "$module exports $(grep -c . <<<"$exports") symbols; expected only its four entry points. Not entry points:"
  head -n 40 <<<"$others"
  exit 1
fi
echo "$module exports only its entry points:"
echo "$exports"
