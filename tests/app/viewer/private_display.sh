# Sourced by the tests that drive the built viewer on an X server of their own: starts Xvfb
# (1280x1024) on a free display, once it accepts connections, and a fresh home and runtime
# folder in $work, all removed when the test ends. Needs Xvfb and xdotool.
if ! command -v xdotool >/dev/null || ! command -v Xvfb >/dev/null; then
    echo "$(basename "$0"): xdotool or xvfb missing" >&2
    exit 1
fi
work=$(mktemp -d)
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
# The server writes its display number once it accepts connections.
read -r number <"$work/display"
export DISPLAY=":$number" HOME="$work" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
