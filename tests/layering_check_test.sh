#!/bin/sh
# The layering check on small trees of its own: a sound tree passes, and
# each kind of wrong include is found and named.
#   sh tests/layering_check_test.sh <source dir>
set -u
check=${1:-.}/tests/layering_check.sh
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# A tree of the real folders, each with one file that uses the layer below.
make_tree() {
  rm -rf "$work/tree"
  for f in base screen dxf modeldata results drawing blockmap contour profile exports gis shell batch dumpset upconv; do
    mkdir -p "$work/tree/$f"
    : > "$work/tree/$f/CMakeLists.txt"
  done
  echo '#include "base/status.h"' > "$work/tree/screen/screen.h"
  echo '#include "results/result_header.h"' > "$work/tree/drawing/map_sheet.h"
  echo '#include "drawing/map_sheet.h"' > "$work/tree/contour/contour_map.cpp"
  echo '#include "contour/contour_map.h"' > "$work/tree/exports/export_table.cpp"
  echo '#include "exports/export_table.h"' > "$work/tree/shell/export_loop.cpp"
  echo '#include "contour/contour_tracing.h"' > "$work/tree/gis/contour_layers.cpp"
  echo '#include "gis/gis_export.h"' > "$work/tree/batch/batch_run.cpp"
  echo '#include "modeldata/model_data.h"' > "$work/tree/dumpset/dumpset.cpp"
}

failures=0
expect() {  # expect <pass|fail> <what the message must name> <case>
  out=$(sh "$check" "$work/tree" 2>&1)
  code=$?
  if [ "$1" = pass ] && [ $code -ne 0 ]; then
    echo "FAIL ($3): a sound tree was refused: $out"; failures=$((failures + 1))
  elif [ "$1" = fail ] && { [ $code -eq 0 ] || ! printf '%s' "$out" | grep -q "$2"; }; then
    echo "FAIL ($3): expected a refusal naming '$2', got status $code: $out"; failures=$((failures + 1))
  fi
}

make_tree
expect pass "" "sound tree"

make_tree
echo '#include "screen/screen.h"' > "$work/tree/base/status.h"
expect fail "base/status.h includes screen/" "base reaching up"

make_tree
echo '#include "contour/contour_levels.h"' > "$work/tree/blockmap/block_map.cpp"
expect fail "blockmap/block_map.cpp includes contour/" "a folder beside its own"

make_tree
echo '#include "shell/export_loop.h"' > "$work/tree/batch/batch_run.cpp"
expect fail "batch/batch_run.cpp includes shell/" "the two front ends beside each other"

make_tree
echo '#include "batch/answers.h"' > "$work/tree/exports/export_table.cpp"
expect fail "exports/export_table.cpp includes batch/" "the shared table reaching a front end"

make_tree
echo '#include "gis/gis_output.h"' > "$work/tree/contour/contour_tracing.cpp"
expect fail "contour/contour_tracing.cpp includes gis/" "a drawing reaching the GIS writer"

make_tree
echo '#include "gis/gis_export.h"' > "$work/tree/exports/export_table.cpp"
expect fail "exports/export_table.cpp includes gis/" "the shared table beside the GIS writer"

make_tree
echo '#include "gis/gis_export.h"' > "$work/tree/shell/export_loop.cpp"
expect fail "shell/export_loop.cpp includes gis/" "vrkacad reaching GDAL"

make_tree
echo '  #  include "shell/export_loop.h"' > "$work/tree/drawing/export.h"
expect fail "drawing/export.h includes shell/" "a cycle through the top"

make_tree
echo '#include "screen/form_field.h"' > "$work/tree/upconv/program.cpp"
expect fail "upconv/program.cpp includes screen/" "upconv reaching the toolkit"

make_tree
echo 'target_link_libraries(vrk_dumpset PUBLIC vrk_screen)' > "$work/tree/dumpset/CMakeLists.txt"
expect fail "dumpset/CMakeLists.txt links" "dumpset linking the toolkit"

[ $failures -eq 0 ] && echo "layering check: every case as expected"
exit $failures
