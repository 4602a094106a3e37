#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs to build, test and run, or, given package names,
# those packages only. Does nothing when every package is already there.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache
  lld  # links the test and benchmark programs several times faster than the default linker
  clang libclang-rt-14-dev  # CI's AddressSanitizer build of the core compiles with clang, so both compilers are kept
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libqscintilla2-qt6-dev
  qt6-translations-l10n  # Chinese texts of Qt's own dialogs (loaded when present)
  libcurl4-openssl-dev ca-certificates libpcre2-dev libicu-dev libssl-dev libstb-dev
  libfontconfig-dev fonts-wqy-microhei
  libxcb1-dev  # the clipboard's text is read over a connection of the program's own to the X server
  xvfb xauth
  debian-faq debian-faq-zh-cn  # real pages (English and Chinese HTML) for the text tests
  manpages-zh  # real Chinese texts (simplified and traditional) for the batch test
  maint-guide-zh-cn debian-reference-zh-cn  # more Chinese pages for the web page and extract tests
  curl  # the web access benchmark compares with the curl command
  opencc libopencc-dev  # the conversion benchmark compares with the opencc command, a test with the library;
                        # a test regenerates the built-in Chinese script tables (opencc_dict, libopencc-data)
  python3-jieba golang-github-mozillazg-go-pinyin-dev  # a test regenerates the built-in word list and pinyin tables
  # The packages the reading models are made from (tools/reading-model/sources.py names them; a test
  # regenerates the models): translation catalogues, translated and English manual pages, English manuals.
  libgtk2.0-common git binutils-common gsettings-desktop-schemas iso-codes gettext xkb-data procps man-db
  diffutils psmisc grep at-spi2-common
  manpages-de manpages-fr manpages-ja manpages-pl manpages-ru manpages-es manpages-it
  manpages manpages-dev git-man debian-policy developers-reference debian-reference-en googletest libopencc-data
  libuv1 libgmp10 libpixman-1-0 libidn2-0 libx11-6 libacl1 libattr1 libcryptsetup12 libxml2
  uchardet  # tools/reader-corpus/compare-detectors.py sets the reader beside it
  dosfstools fusefat  # a test saves on a FAT image (mounted by the kernel, or by FUSE where it has no FAT driver)
)

if [ $# -gt 0 ]; then PACKAGES=("$@"); fi

# One query for the whole list; a package dpkg has never heard of is not listed and counts as missing.
declare -A installed=()
while read -r name status; do
  if [ "$status" = "installed" ]; then installed["${name%%:*}"]=1; fi
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then missing+=("$p"); fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Install them as root once (su -c '$0 ${missing[*]}'), or install sudo and add your account to" >&2
    echo "its group (as root: apt-get install -y sudo && usermod -aG sudo $(id -un); then log in again)." >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
# apt marks the packages it was asked for as installed by hand, so that `apt-get autoremove` never
# takes them: the ones this script installed are noted (the README says how to remove them), those
# that were there before are not.
record="$(cd "$(dirname "$0")/.." && pwd)/.installed-packages"
printf '%s\n' "${missing[@]}" >>"$record"
