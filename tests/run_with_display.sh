#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own (Xvfb), for tests of the GTK backend.
#   run_with_display.sh <program> [arguments…]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e/common.sh"
number=$(mktemp)
start_xvfb "$number"
trap 'kill "$xvfb" 2>/dev/null; rm -f "$number"' EXIT
GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 ASAN_OPTIONS=detect_leaks=0 "$@"
