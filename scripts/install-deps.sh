#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; quiet and quick
# when every one is present already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache patch
  juce-modules-source
  libx11-dev libxdamage-dev libxfixes-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libfreetype-dev libfontconfig1-dev libasound2-dev libpng-dev libjpeg-dev zlib1g-dev
  libssl-dev libpcre3-dev libexpat1-dev libsqlite3-dev libicu-dev libyaml-dev libdbus-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev
  # Audio: the codecs the toolkit's formats call, JACK's headers and the
  # dummy server of the device tests, and sox to check sound files.
  libflac-dev libvorbis-dev libogg-dev libjack-jackd2-dev jackd2 sox
  # Movies: GStreamer's player and the plugins that read Ogg, Theora,
  # Vorbis and the common codecs; the tests make their movie with it.
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-libav gstreamer1.0-tools
  # Web pages: the web-view helper's page view and its toolkit.
  libwebkit2gtk-4.0-dev libgtk-3-dev
  xvfb xauth x11-utils x11-apps openbox clang lld python3
  # Revealing files is tested on a session bus of the test's own.
  dbus-daemon
  fonts-lato fonts-liberation2 fonts-dejavu-core
  # DejaVu's oblique faces, which italic text in DejaVu Sans is drawn in.
  fonts-dejavu-extra
  # The archive tests check our zip files against another program's.
  zip unzip
  # The drawer's search panel runs its local search server under node.
  nodejs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# libcurl's OpenSSL and GnuTLS development packages exclude each other and
# either serves; a fresh machine gets the OpenSSL one.
if ! dpkg-query -W -f='${Status}' libcurl4-openssl-dev 2>/dev/null | grep -q "install ok installed" \
  && ! dpkg-query -W -f='${Status}' libcurl4-gnutls-dev 2>/dev/null | grep -q "install ok installed"; then
  missing+=(libcurl4-openssl-dev)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
