#!/usr/bin/env bash
# Serves the repository on 127.0.0.1 for the browser page in web/.
#   scripts/web.sh            port 8000
#   PORT=9000 scripts/web.sh  another port
# Prints the page's address once the port is bound; with the port taken it
# says so in one line and exits 1. Stops on Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${PORT:-8000}
command -v python3 >/dev/null || scripts/install-deps.sh web
exec python3 -c '
import functools, http.server, sys
port = int(sys.argv[1])
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=".")
handler.func.extensions_map = {**handler.func.extensions_map, ".glsl": "text/plain", ".js": "text/javascript"}
try:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
except OSError as error:
    print(f"web.sh: port {port} on 127.0.0.1 is not free ({error.strerror}); pick another with PORT=8001 bash scripts/web.sh", file=sys.stderr)
    sys.exit(1)
print(f"shader demo page: http://127.0.0.1:{port}/web/  (Ctrl-C stops it)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
' "$port"
