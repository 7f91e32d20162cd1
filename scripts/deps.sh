#!/usr/bin/env bash
# Installs what the build and the tests need and is missing: Debian packages
# through apt-get (as root or through sudo), then the page's npm packages
# from the lock file. Does nothing when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git clang-format
  libgtk-3-dev libwebkit2gtk-4.1-dev libkeybinder-3.0-dev libnotify-dev libsecret-1-dev
  nlohmann-json3-dev libcurl4-openssl-dev libpcre2-dev libicu-dev libsodium-dev libbrotli-dev
  libharfbuzz-dev zlib1g-dev
  libgtest-dev libgmock-dev
  xvfb xauth x11-utils webkit2gtk-driver chromium poppler-utils xclip
  dbus gnome-keyring libsecret-tools
  ripgrep
)
if ! command -v node >/dev/null 2>&1; then packages+=(nodejs npm); fi

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then missing+=("$p"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "[deps] installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
  echo "[deps] Node.js 20 or later is needed to build the page (found $(node -v))" >&2
  exit 1
fi

# npm packages: only when the lock file changed since the last install.
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  echo "[deps] installing npm packages"
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
  touch web/node_modules/.package-lock.json
fi
