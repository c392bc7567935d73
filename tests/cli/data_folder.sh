#!/usr/bin/env bash
# tolvane-cli data-folder names the folder of the scan inbox and the records library. Run from a
# folder of its own (here the build folder) that is the program's folder, also when it is started
# through a link from elsewhere, and nothing is written to the user's home folder.
set -u
cli="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
own=$(cd "$(dirname "$(readlink -f "$cli")")" && pwd -P)
mkdir -p "$tmp/home" "$tmp/links"
ln -s "$(readlink -f "$cli")" "$tmp/links/tolvane-cli"
for program in "$cli" "$tmp/links/tolvane-cli"; do
  out=$(HOME="$tmp/home" XDG_DATA_HOME= "$program" data-folder) || { echo "data-folder failed for $program"; exit 1; }
  [ "$out" = "$own" ] || { echo "$program: expected $own, got $out"; exit 1; }
done
[ -z "$(ls -A "$tmp/home")" ] || { echo "data-folder wrote into the home folder: $(ls -A "$tmp/home")"; exit 1; }
"$cli" data-folder extra 2>/dev/null && { echo "an argument was accepted"; exit 1; }
exit 0
