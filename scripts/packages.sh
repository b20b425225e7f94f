# Debian packages the build and tests need; sourced by run.sh, test.sh and .ci/run.
PACKAGES=(
  cmake ninja-build g++ clang lld pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev libjsoncpp-dev
  python3 python3-fonttools python3-pil lilypond-fonts fonts-noto-core
  libhpdf-dev fonts-nanum fonts-liberation2 poppler-utils zlib1g-dev
  # pictures: PNG and JPEG decoded by their own libraries
  libpng-dev libjpeg62-turbo-dev
  qtbase5-dev qtdeclarative5-dev qml-module-qtquick2 qml-module-qtquick-window2
  qml-module-qtquick-controls2 qml-module-qttest xvfb
  python3-mido openttd-openmsx
  libfluidsynth-dev timgm6mb-soundfont fluid-soundfont-gm
  libasound2-dev
  # start-up: the fallback interface font
  fonts-droid-fallback
  libmp3lame-dev libtinyxml-dev mpg123
  # practice result firework
  qml-module-qtquick-particles2
  # output recording: the recording plays back through Qt's media player on GStreamer
  qtmultimedia5-dev libqt5multimedia5-plugins gstreamer1.0-plugins-good
  # Qt's own words in the interface language (the album picture's file dialog)
  qttranslations5-l10n
  # casting: the tests' network namespaces
  iproute2
  # the program as run.sh starts it, headless runs and screenshots
  qml-module-qtquick-particles2 libqt5multimedia5-plugins gstreamer1.0-plugins-good xauth imagemagick
  # the window-size check under a window manager's frame
  openbox x11-utils
)

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
}
