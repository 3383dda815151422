# Shared by run.sh and test.sh: installs the Debian packages that are missing, then configures and
# builds a build directory. Source it; do not run it.

ZAKURIMO_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-ipafont-gothic
  libmp3lame-dev libmpg123-dev
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev util-linux
  python3 xvfb xfonts-base xdotool imagemagick x11-utils
)

ensure_packages() {
  local missing=()
  for package in "${ZAKURIMO_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_tree DIR [cmake options...]: configures and builds DIR with every core.
build_tree() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
