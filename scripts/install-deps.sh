#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need.
# As root it installs what is missing with apt-get; otherwise it names the
# missing packages and stops.
set -euo pipefail
packages=(
  g++ cmake make pkg-config
  clang libclang-rt-14-dev llvm
  libgtest-dev libgmock-dev libbenchmark-dev
  libncurses-dev
  tmux strace procps
  python3 python3-ezdxf python3-dbfread python3-matplotlib
  gdal-bin libgdal-dev python3-gdal python3-qgis
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
