#!/usr/bin/env bash
# Installs the Debian packages Quizwright needs.  Without an argument, what
# building and running the program takes; with --tests, also what the tests
# and benchmarks use (their peers and the real readers of what the program
# writes); with --fuzz, also what tools/fuzz.sh needs.  Does nothing when
# they are all present; uses sudo when not root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache lld
  qt6-base-dev libgl-dev
  fonts-liberation2 fonts-dejavu-core
)
case "${1:-}" in
  --tests|--fuzz)
    packages+=(
      libgtest-dev libgmock-dev libbenchmark-dev
      poppler-utils imagemagick libwmf-bin unrtf
      libreoffice-writer-nogui python3-lxml
      ncompress libdb-dev libsqlite3-dev
      xvfb openbox xdotool x11-utils libx11-dev libxext-dev
    )
    ;;
esac
# tools/fuzz.sh builds the fuzz programs with clang and its libFuzzer runtime;
# the ordinary build and the tests do not need them.
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

# One question to dpkg for every package: cheap enough to ask at each start.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  [[ "$status" == "install ok installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
