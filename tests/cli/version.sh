#!/usr/bin/env bash
# tolvane-cli answers --version and refuses unknown commands with exit code 2.
set -u
cli="$1"
out=$("$cli" --version) || { echo "--version failed"; exit 1; }
[ "$out" = "Tolvane 1.3.5" ] || { echo "unexpected version: $out"; exit 1; }
"$cli" no-such-command 2>/dev/null; rc=$?
[ "$rc" -eq 2 ] || { echo "unknown command gave exit code $rc"; exit 1; }
exit 0
