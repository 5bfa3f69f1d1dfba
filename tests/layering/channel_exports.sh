#!/usr/bin/env bash
# The channel library exports what the host program and the module call across its boundary, and
# the few symbols listed below with their reasons: any other symbol in its dynamic table is one
# a program could bind to that nothing needs.
#   channel_exports.sh <libquendral_channel.so> <quendral> <libquendral_app.so>
set -euo pipefail
library=$1
shift
allowed=(
  # The channel's tests check the wire format on the codec itself; the host and the module
  # speak it only through MethodChannel.
  '^quendral::StandardMethodCodec::'
  # The OCR tests read how many decoded page images the store still holds, to see that none
  # outlives its claim.
  '^quendral::DecodedPageImages::keptCount\(\) const$'
  # Thrown to the module, which catches them by type. The module's own copies are local to it
  # (it exports only its entry points), so it names none of them.
  '^(typeinfo|typeinfo name|vtable) for quendral::(CodecError|MethodChannelError)$'
)
# Demangled, so the complete and base object constructors (one function) count as one name.
names() { awk '{ sub(/@.*/, "", $NF); print $NF }' | c++filt | sort -u; }
exports=$(nm -D --defined-only "$library" | names)
used=$(for user in "$@"; do nm -D --undefined-only "$user"; done | names)
unused=$(comm -23 <(echo "$exports") <(echo "$used"))
for pattern in "${allowed[@]}"; do
  unused=$(grep -Ev "$pattern" <<<"$unused" || true)
done
if [ -n "$unused" ]; then
  echo "$library exports symbols that neither $* uses nor the list in $0 allows:"
  echo "$unused"
  exit 1
fi
echo "$library exports $(grep -c . <<<"$exports") symbols, each used by $* or allowed:"
echo "$exports"
