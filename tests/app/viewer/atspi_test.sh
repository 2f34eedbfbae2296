#!/usr/bin/env bash
# Runs atspi_check.py on a private X server (Xvfb) with its own session bus and accessibility
# bus, as a desktop with a screen reader has them. Usage: atspi_test.sh VIEWER QP3 GVP
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
if [ -z "$launcher" ] || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    ! command -v dbus-run-session >/dev/null; then
    echo "atspi_test: at-spi2-core, python3-pyatspi or dbus-daemon missing" >&2
    exit 1
fi
. "$here/private_display.sh"
export NO_AT_BRIDGE=0
dbus-run-session -- bash -c '
    "$0" --launch-immediately &
    sleep 1
    /usr/bin/python3 "$1/atspi_check.py" "$2" "$3" "$4" "$5"' \
    "$launcher" "$here" "$1" "$2" "$3" "$work"
