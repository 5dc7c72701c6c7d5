#!/usr/bin/env bash
# The main job: installs what is missing, builds the release kind and runs the host program with the plugin.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh" release
cd "$top"
exec "$top/build/release/bin/halyx-host" "$@"
