# Sourced by scripts/run and scripts/test: installs the Debian packages the
# build, the program and the tests need, only when something is missing.
ESCDESK_PACKAGES="cmake ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config
  qt6-base-dev qt6-charts-dev qt6-l10n-tools qt6-translations-l10n
  libhidapi-dev libtomcrypt-dev libssl-dev libsqlite3-dev libsodium-dev libzip-dev libudev-dev
  libqt6opengl6-dev libgl-dev libgtest-dev libgmock-dev fonts-noto-cjk fonts-wqy-microhei fonts-liberation2 xvfb x11-utils imagemagick poppler-utils"

escdesk_install_deps() {
  local missing=()
  for p in $ESCDESK_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
