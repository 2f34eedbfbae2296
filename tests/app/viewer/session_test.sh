#!/usr/bin/env bash
# Several reports at once in one viewer per desktop session, driven as a user does on a private
# X server with its own session bus:
#   - a second launch hands its report to the running viewer and ends with status 0, and the
#     viewer shows both reports, each in a window of its own;
#   - a report dragged from another program (drag_source) onto a window opens in a new window;
#     a file that is no report is refused with a message;
#   - Ctrl+W closes one window and leaves the others, and the program, running.
# Usage: session_test.sh VIEWER DRAG_SOURCE QP3 GVP
set -euo pipefail
viewer=$1 source=$2 prepared=$3 text=$4
if ! command -v dbus-run-session >/dev/null; then
    echo "session_test: dbus-daemon missing" >&2
    exit 1
fi
. "$(dirname "$0")/private_display.sh"
cp "$prepared" "$work/segundo.QP3"
printf 'apenas texto\n' >"$work/notas.txt"

dbus-run-session -- bash -s "$viewer" "$source" "$prepared" "$text" "$work" <<'SESSION'
set -uo pipefail
viewer=$1 source=$2 prepared=$3 text=$4 work=$5
failures=0
check() { # check CONDITION-STATUS WHAT
    if [ "$1" -eq 0 ]; then echo "ok   $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi
}
# The viewer's visible windows, by title, one per line.
titles() { xdotool search --all --onlyvisible --pid "$pid" --name . getwindowname %@ 2>/dev/null | sort; }
# Waits until the viewer shows N windows (up to 20 seconds).
wait_windows() {
    for _ in $(seq 100); do
        [ "$(titles | wc -l)" -eq "$1" ] && return 0
        sleep 0.2
    done
    return 1
}
# Drags from the source window onto the middle of the viewer window named $1.
drag_onto() {
    local target geometry x y w h
    target=$(xdotool search --all --onlyvisible --pid "$pid" --name "$1" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$target")"
    x=$((X + WIDTH / 2)) y=$((Y + HEIGHT / 2))
    xdotool mousemove --sync 1200 960 mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove --sync $((1200 + (x - 1200) * step / 8)) $((960 + (y - 960) * step / 8))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
}

"$viewer" --open "$text" &
pid=$!
wait_windows 1
check $? "the first launch shows its report: $(titles | tr '\n' '|')"


status=0
timeout 30 "$viewer" --open "$work/segundo.QP3" || status=$?
check "$status" "a second launch hands its report over and ends with status $status"
wait_windows 2
check $? "the running viewer shows both reports: $(titles | tr '\n' '|')"

"$source" 1140 900 "$prepared" &
dragger=$!
xdotool search --sync --onlyvisible --pid "$dragger" --name drag-source >/dev/null
drag_onto "exemplo.GVP"
wait_windows 3
check $? "a report dropped on a window opens in a new one: $(titles | tr '\n' '|')"
kill "$dragger"

"$source" 1140 900 "$work/notas.txt" &
dragger=$!
xdotool search --sync --onlyvisible --pid "$dragger" --name drag-source >/dev/null
drag_onto "exemplo.GVP"
message=1
for _ in $(seq 100); do
    titles | grep -qx "ZeralVisualizador" && message=0 && break
    sleep 0.2
done
check "$message" "a dropped file that is no report gets a message"
kill "$dragger"
box=$(xdotool search --all --onlyvisible --pid "$pid" --name '^ZeralVisualizador$' | head -n 1)
[ -n "$box" ] && xdotool windowfocus --sync "$box" && xdotool key --clearmodifiers Return
wait_windows 3
check $? "the message goes with Enter and the three reports stay: $(titles | tr '\n' '|')"

window=$(xdotool search --all --onlyvisible --pid "$pid" --name "exemplo.GVP" | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+w
wait_windows 2
check $? "Ctrl+W closes that window alone: $(titles | tr '\n' '|')"
kill -0 "$pid" 2>/dev/null
check $? "the viewer still runs with the other reports"
kill "$pid"
wait "$pid" 2>/dev/null
exit "$failures"
SESSION
