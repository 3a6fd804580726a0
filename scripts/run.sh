#!/usr/bin/env bash
# Installs what is missing, builds Lumivu Enabler and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
build_tree "$ROOT/build" -DLUMIVU_BUILD_TESTS=OFF

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Lumivu Enabler is built, but there is no display to show it on." >&2
    echo "Start it under a virtual display with:  xvfb-run -a $0" >&2
    exit 1
fi
exec "$ROOT/build/lumivu-enabler"
