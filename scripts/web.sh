#!/usr/bin/env bash
# Serves the browser page in web/, and the pair's folder for the page to
# start from, follow and save to (scripts/pair-server.mjs); nothing else of
# the repository.
#   scripts/web.sh                  http://127.0.0.1:8000/web/, the pair in data/
#   DIR=path scripts/web.sh         the pair's files in another folder
#   PORT=9000 scripts/web.sh        another port (1 to 65535)
#   HOST=::1 scripts/web.sh         IPv6's loopback, http://[::1]:8000/web/
#   HOST=0.0.0.0 scripts/web.sh     every network the machine is on, for a
#                                   phone on the same network: anyone there
#                                   can then open the page and read the
#                                   pair; the folder is read-only unless
#                                   WRITE=1 asks for writes by name
# Prints the page's address once the port is bound. A PORT that is not a
# port number, or a port that is taken, is said in one line (with a free
# port to try) and exits 1. Stops on Ctrl-C.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
port=${PORT:-8000}
if ! [[ $port =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "web.sh: PORT=$port is not a port number (1 to 65535)" >&2
    exit 1
fi
# DIR is a path from the folder you are in; the page names it as you gave it.
if [ -n "${DIR:-}" ]; then
    case $DIR in /*) folder=$DIR ;; *) folder=$here/$DIR ;; esac
    if [ ! -d "$folder" ]; then
        echo "web.sh: DIR=$DIR is not a folder" >&2
        exit 1
    fi
    export DIR_AS_GIVEN=$DIR DIR=$folder
fi
command -v node >/dev/null || scripts/install-deps.sh web
PORT=$port exec node scripts/pair-server.mjs
