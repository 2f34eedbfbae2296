#!/usr/bin/env bash
# The built viewer started with a file named as a report (".GVP", ".QP3") that holds none: a
# message, answered by Enter as the user does, then the program ends with status 1 and shows no
# preview (a preview would keep the program running until the test's time limit).
# Runs on a private X server. Usage: start_refusal_test.sh VIEWER
set -euo pipefail
viewer=$1
. "$(dirname "$0")/private_display.sh"

: >"$work/vazio.GVP"
printf 'apenas texto\r\n' >"$work/notas.GVP"
: >"$work/vazio.QP3"
printf '<?xml version="1.0"?><relatorio/>' >"$work/outro.qp3"
printf '<< Gravana 5.0 - Morvane Sistemas >>\r\n' >"$work/fechado.GVP"
chmod 000 "$work/fechado.GVP"
files=("$work/vazio.GVP" "$work/notas.GVP" "$work/vazio.QP3" "$work/outro.qp3")
# Unreadable only where permissions bind (not for root).
if [ ! -r "$work/fechado.GVP" ]; then
    files+=("$work/fechado.GVP")
fi

failures=0
for file in "${files[@]}"; do
    "$viewer" "$file" &
    pid=$!
    window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
    title=$(xdotool getwindowname "$window")
    # No window manager runs here: the X focus is set directly.
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers Return
    status=0
    wait "$pid" || status=$?
    if [ "$title" = "ZeralVisualizador" ] && [ "$status" -eq 1 ]; then
        echo "ok   $(basename "$file"): message \"$title\", exit status $status"
    else
        echo "FAIL $(basename "$file"): first window \"$title\", exit status $status"
        failures=$((failures + 1))
    fi
done
exit "$failures"
