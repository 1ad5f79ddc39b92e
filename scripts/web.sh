#!/usr/bin/env bash
# Serves the repository on 127.0.0.1 for the browser page in web/.
#   scripts/web.sh            port 8000
#   PORT=9000 scripts/web.sh  another port
# Stops on Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${PORT:-8000}
command -v python3 >/dev/null || scripts/install-deps.sh web
echo "shader demo page: http://127.0.0.1:${port}/web/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory .
