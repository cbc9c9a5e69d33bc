#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, only those
# that are missing. Run as root (or with sudo available).
#   scripts/install-deps.sh          build, tests, window, fuzzers
#   scripts/install-deps.sh windows  also the mingw-w64 cross compiler and Wine
#   scripts/install-deps.sh web      also emscripten, Chromium, Node.js and the
#                                    browser tests' npm packages (web/tests)
#   (groups combine: scripts/install-deps.sh windows web)
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev  # compilers, format, sanitizers, libFuzzer
  googletest libgtest-dev                           # unit tests (and sources for cross builds)
  libbenchmark-dev                                  # benchmarks (bench/)
  qt6-base-dev libgl-dev                            # the desktop window
  qt6-translations-l10n                             # Qt's own buttons and dialogs in Chinese
  xvfb xauth x11-utils xdotool xclip imagemagick fonts-noto-cjk  # window tests and screenshots
  nlohmann-json3-dev libcli11-dev                   # JSON reports and outputs, gimbalctl's options
  nettle-dev pkgconf                                # SHA-256 of firmware files (Windows: BCrypt), Ed25519 of catalogues
  dpkg-dev fakeroot lintian desktop-file-utils appstream shared-mime-info  # the .deb and its checks
)
with_web=0
for group in "$@"; do
  case "$group" in
    # nsis builds the installer; the installer test reads resources with
    # icoutils, makes a Chinese locale from locales, and an earlier release's
    # Windows Installer package with wixl. Ed25519 of catalogues comes from
    # libgcrypt there (no Ed25519 in the system API, no nettle for mingw-w64).
    windows)
      packages+=(mingw-w64 wine wine64 nsis icoutils locales wixl)
      packages+=(libgcrypt-mingw-w64-dev libgpg-error-mingw-w64-dev)
      ;;
    web)
      with_web=1
      packages+=(emscripten chromium)
      # Node.js and npm may come from another source than Debian's packages.
      command -v node >/dev/null || packages+=(nodejs)
      command -v npm >/dev/null || packages+=(npm)
      ;;
    *) echo "install-deps: unknown group '$group' (windows, web)" >&2; exit 2 ;;
  esac
done

# The browser tests' npm packages, as package-lock.json pins them.
web_packages() {
  local tests
  tests="$(dirname "$0")/../web/tests"
  if ((with_web)) && [[ ! -d "$tests/node_modules" || "$tests/package-lock.json" -nt "$tests/node_modules" ]]; then
    (cd "$tests" && npm ci --no-audit --no-fund >&2)
  fi
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  web_packages
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
echo "installing: ${missing[*]}" >&2
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
web_packages
