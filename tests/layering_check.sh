#!/bin/sh
# The folders are layers: each includes only folders of layers before its
# own, never one beside or after it, so there is no cycle between folders.
# The GIS writer (gis/, over GDAL) is for vrkexport alone: shell/ does
# not include it.  dumpset and upconv use base and modeldata alone:
# reading a model must not need the screen toolkit.  Fails naming every include that breaks this.
#   sh tests/layering_check.sh <source dir>
set -u
root=${1:-.}
cd "$root" || exit 1

layer() {
  case $1 in
    base) echo 0 ;;
    screen | dxf | modeldata | results) echo 1 ;;
    drawing) echo 2 ;;
    blockmap | contour | profile) echo 3 ;;
    exports | gis) echo 4 ;;
    shell | batch) echo 5 ;;
    *) echo "" ;;
  esac
}

status=0
list=$(mktemp) || exit 1
trap 'rm -f "$list"' EXIT
for folder in base screen dxf modeldata results drawing blockmap contour profile exports gis shell batch dumpset upconv; do
  [ -d "$folder" ] || { echo "layering: folder $folder is missing"; status=1; continue; }
  own=$(layer "$folder")
  # Every project include of the folder's sources and headers, as
  # "file:included/folder".
  grep -HoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_0-9]+/' "$folder"/*.h "$folder"/*.cpp 2>/dev/null |
    sed -E 's/:[[:space:]]*#[[:space:]]*include[[:space:]]+"/ /; s#/$##' > "$list"
  while read -r file used; do
    [ "$used" = "$folder" ] && continue
    case $folder in
      dumpset | upconv)
        case $used in
          base | modeldata) continue ;;
        esac
        echo "layering: $file includes $used/ (dumpset and upconv use only base/ and modeldata/)"
        status=1
        continue
        ;;
    esac
    # vrkacad needs no GDAL: its shell reaches no GIS writer.
    if [ "$folder" = shell ] && [ "$used" = gis ]; then
      echo "layering: $file includes gis/ (vrkacad links no GDAL)"
      status=1
      continue
    fi
    theirs=$(layer "$used")
    if [ -z "$theirs" ] || [ "$theirs" -ge "$own" ]; then
      echo "layering: $file includes $used/, which is not a layer below $folder/"
      status=1
    fi
  done < "$list"

done

# The programs' libraries link no library of the screen toolkit either.
for folder in dumpset upconv; do
  if grep -qE 'vrk_(screen|terminal|dxf|results|drawing|gis|shell)\b' "$folder/CMakeLists.txt"; then
    echo "layering: $folder/CMakeLists.txt links a library beyond base and modeldata"
    status=1
  fi
done

[ $status -eq 0 ] && echo "layering: every folder includes only the layers below it"
exit $status
