#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need,
# and only those that are missing. Run as root.
set -eu

PACKAGES="
  cmake g++ make pkg-config build-essential
  qt6-base-dev qt6-svg-dev libqcustomplot-dev qtkeychain-qt6-dev
  nlohmann-json3-dev libcurl4-openssl-dev zlib1g-dev
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  locales
  fonts-dejavu-core fonts-liberation
  xvfb xauth xdotool
  git dpkg-dev debhelper lintian man-db groff-base systemd
  desktop-file-utils appstream shared-mime-info
  direwolf iproute2
  influxdb influxdb-client
"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

if [ -n "$missing" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi
