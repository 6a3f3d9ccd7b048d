#!/usr/bin/env bash
# Runs a command under a virtual X server of its own (1280x1024, 24 bits),
# which goes when the command ends; the command's status is the script's.
# The server resets whenever its last client leaves, as the one of a plain
# `xvfb-run` does, and its number is one no other server holds (-displayfd),
# so that runs may start side by side.
set -euo pipefail
folder=$(mktemp -d)
mkfifo "$folder/number"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/number" 2>"$folder/log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$folder"' EXIT
if ! read -r number <"$folder/number"; then
  echo "with_x: the X server did not start:" >&2
  cat "$folder/log" >&2
  exit 1
fi
DISPLAY=:$number "$@"
