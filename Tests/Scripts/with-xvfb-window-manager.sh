#!/usr/bin/env bash
# with-xvfb.sh hands its command displays that openbox has taken, also when openbox ends at its first
# start (as it does when the server does not answer yet) and takes long to come at the next.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
real="$(command -v openbox)"
fake="$(mktemp -d)"
trap 'rm -rf "$fake"' EXIT
cat > "$fake/openbox" <<EOF
#!/usr/bin/env bash
if mkdir "$fake/started-\$DISPLAY" 2>/dev/null; then
  exit 1
fi
sleep 6
exec "$real" "\$@"
EOF
chmod +x "$fake/openbox"
PATH="$fake:$PATH" TESSARUNE_XVFB_DISPLAYS=2 bash "$root/scripts/with-xvfb.sh" bash -c '
  spec="$(cat "$TESSARUNE_XVFB_RESOURCES")"
  for number in $(grep -o "\"x[0-9]*\"" <<< "$spec" | tr -d "\"x"); do
    if ! xprop -display ":$number" -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; then
      echo "display :$number has no window manager" >&2
      exit 1
    fi
  done'
