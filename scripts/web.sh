#!/usr/bin/env bash
# Serves the repository for the browser page in web/.
#   scripts/web.sh                  http://127.0.0.1:8000/web/
#   PORT=9000 scripts/web.sh        another port (1 to 65535)
#   HOST=0.0.0.0 scripts/web.sh     every network the machine is on, for a
#                                   phone on the same network: anyone there
#                                   can then read every file of the repository
# Prints the page's address once the port is bound. A PORT that is not a
# port number, or a port that is taken, is said in one line (with a free
# port to try) and exits 1. Stops on Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${PORT:-8000}
host=${HOST:-127.0.0.1}
if ! [[ $port =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "web.sh: PORT=$port is not a port number (1 to 65535)" >&2
    exit 1
fi
command -v python3 >/dev/null || scripts/install-deps.sh web
exec python3 -c '
import functools, http.server, socket, sys
host, port = sys.argv[1], int(sys.argv[2])
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=".")
handler.func.extensions_map = {**handler.func.extensions_map, ".glsl": "text/plain", ".js": "text/javascript"}

def free_port():
    with socket.socket() as probe:
        probe.bind((host, 0))
        return probe.getsockname()[1]

try:
    server = http.server.ThreadingHTTPServer((host, port), handler)
except OSError as error:
    hint = ""
    try:
        free = free_port()
        hint = f"; port {free} is free: PORT={free} bash scripts/web.sh"
    except OSError:
        pass
    print(f"web.sh: cannot listen on {host}:{port} ({error.strerror}){hint}", file=sys.stderr)
    sys.exit(1)
shown = "127.0.0.1" if host in ("0.0.0.0", "") else host
print(f"shader demo page: http://{shown}:{port}/web/  (Ctrl-C stops it)", flush=True)
if host in ("0.0.0.0", ""):
    print("web.sh: serving the whole repository to every network this machine is on", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
' "$host" "$port"
