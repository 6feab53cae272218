# Shared by the run and test scripts: install what is missing, then configure a preset.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

ensure_deps() {
  local need=0
  for tool in cmake ninja g++ ccache qmake6 Xvfb openbox xdotool setxkbmap xrandr xcalc firefox-esr chromium; do
    command -v "$tool" >/dev/null 2>&1 || need=1
  done
  for header in /usr/include/nlohmann/json.hpp /usr/include/qcoro6/qcoro/qcorotask.h \
                /usr/include/gtest/gtest.h /usr/include/benchmark/benchmark.h \
                /usr/include/xcb/xtest.h /usr/include/xcb/xinput.h /usr/include/xcb/xcb_ewmh.h \
                /usr/include/xcb/xinerama.h /usr/include/xcb/damage.h /usr/include/xcb/res.h \
                /usr/lib/qt6/bin/lupdate; do
    [ -e "$header" ] || need=1
  done
  [ -d "$root/node_modules/@phosphor-icons/core/assets" ] || need=1
  if [ "$need" -eq 1 ]; then
    bash "$root/scripts/install-deps.sh"
  fi
}

configure_preset() {
  local preset="$1"
  cmake --preset "$preset" -S "$root" >/dev/null
}
