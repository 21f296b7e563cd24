#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: packages already present are skipped, nothing is installed by hand.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n
    libgl-dev libxkbcommon-dev
    libsqlite3-dev sqlite3
    libgmp-dev libicu-dev libssl-dev
    nlohmann-json3-dev
    libxlsxwriter-dev libzip-dev python3-openpyxl
    fonts-dejavu-core
    libzint-dev libzxing-dev poppler-utils
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth python3
    openssl ca-certificates
    desktop-file-utils appstream dpkg-dev clang-format time unzip
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

# sudo resets the environment, so the non-interactive front end is passed on the command line.
AS_ROOT=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo > /dev/null 2>&1; then
        echo "Faltan paquetes: ${missing[*]}" >&2
        echo "Para instalarlos hace falta ser root o tener sudo: ejecuta este script como root" \
            "o instala esos paquetes con apt-get." >&2
        exit 1
    fi
    AS_ROOT=(sudo DEBIAN_FRONTEND=noninteractive)
fi

echo "Instalando paquetes: ${missing[*]}"
"${AS_ROOT[@]}" apt-get update -qq
"${AS_ROOT[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
