#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, everything the build and the tests need.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libssl-dev openssl libsqlite3-dev libcpp-httplib-dev nlohmann-json3-dev zlib1g-dev libdeflate-dev
    libstb-dev libpng-dev libjpeg62-turbo-dev fonts-dejavu-core libembree-dev
    libfontconfig-dev libfreetype-dev fonts-liberation
    libharfbuzz-dev libharfbuzz-subset0 fonts-noto-cjk
    libgtest-dev libgmock-dev libbenchmark-dev
    clang qpdf poppler-utils cmark-gfm time
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
