#!/usr/bin/env bash
# The three layers and the one way between them: symbologies (data to
# modules; no gd, no I/O) -> raster (modules to image bytes; knows no
# symbology) <- front (options, query, HTTP, delivery). Fails on any include
# that points the other way.
set -euo pipefail
src="${1:?usage: layers_test.sh SOURCE_DIR}/src"
status=0
refuse() {  # files pattern why
  local hits
  hits=$(grep -nE "$2" $1 || true)
  if [ -n "$hits" ]; then
    echo "$3:"; echo "$hits"; status=1
  fi
}
shopt -s nullglob
refuse "$src/symbologies/*" '#include [<"](gd|png|jpeglib|zlib|fcgi|raster/|front/)' \
  "the symbologies include gd, an image library, the raster or the front end"
refuse "$src/symbologies/*" '#include <(cstdio|fstream|iostream|unistd\.h|fcntl\.h)>' \
  "the symbologies do I/O"
refuse "$src/raster/*" '#include "front/' "the raster includes the front end"
# The raster shares the symbol type and nothing else of the symbologies.
hits=$(grep -nE '#include "symbologies/' "$src"/raster/* | grep -v 'symbologies/symbol\.hpp"' || true)
if [ -n "$hits" ]; then
  echo "the raster includes a symbology:"; echo "$hits"; status=1
fi
exit $status
