#!/usr/bin/env bash
# Fails when a folder of the core library includes a header of a folder above it. The layers, from the
# bottom: base/core <- text <- services <- engine <- functions; each may include only its own folder
# and those beneath it.
set -euo pipefail
cd "$(dirname "$0")/.."

grep -rnE '^[[:space:]]*#include "' src/base/core src/text src/services src/engine src/functions \
    --include='*.h' --include='*.cpp' |
  awk '
    function rank(path) {
      if (path ~ /^base\/core\//) return 0
      if (path ~ /^text\//) return 1
      if (path ~ /^services\//) return 2
      if (path ~ /^engine\//) return 3
      if (path ~ /^functions\//) return 4
      return -1
    }
    {
      file = $0; sub(/:.*/, "", file); sub(/^src\//, "", file)
      header = $0; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
      edge = file " -> " header
      if (rank(header) > rank(file)) { print "upward include: " edge; bad = 1 }
    }
    END { exit bad }'
