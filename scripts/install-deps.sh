#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs to build, test and run.
# Does nothing when every package is already there.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libqscintilla2-qt6-dev
  libcurl4-openssl-dev ca-certificates libpcre2-dev libicu-dev libopencc-dev libssl-dev libstb-dev
  libfontconfig-dev fonts-wqy-microhei
  xvfb xauth
  debian-faq debian-faq-zh-cn  # real pages (English and Chinese HTML) for the text tests
  manpages-zh  # real Chinese texts (simplified and traditional) for the batch test
  curl  # the web access benchmark compares with the curl command
  opencc  # the conversion benchmark compares with the opencc command
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
