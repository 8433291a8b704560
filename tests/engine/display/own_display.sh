#!/usr/bin/env bash
# own_display.sh <command>...: runs the command on a display server of its own. Each display test
# gets a fresh Xvfb, which picks a free display number itself (-displayfd), so tests that run at
# the same time share no screen, focus or pointer. Without Xvfb the command runs as it is (the
# tests that need a display then skip).
set -uo pipefail
command -v Xvfb >/dev/null || exec "$@"

dir="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# The server writes its number once it accepts clients; a loaded machine gets 20 s.
for _ in $(seq 2000); do
  grep -q '^[0-9]' "$dir/display" && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "own_display.sh: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
  fi
  sleep 0.01
done
if ! grep -q '^[0-9]' "$dir/display"; then
  echo "own_display.sh: Xvfb gave no display number within 20 s" >&2
  exit 1
fi
DISPLAY=":$(head -n1 "$dir/display")" "$@"
