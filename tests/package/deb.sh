#!/usr/bin/env bash
# The Debian package as a user gets it: scripts/package writes it, lintian finds no error in it,
# it installs, its desktop entry and metadata validate, `tolvane-cli` and `tolvane` run from the
# PATH, and the installed program keeps its data under the user's home folder, not beside the
# executable; then it is removed again, leaving the user's data. It installs and removes a
# package on this machine, so it runs only when asked for (`scripts/test -L package`, which
# installs the packaging tools and sets TOLVANE_PACKAGE_TEST=1); otherwise it skips (exit 0
# with a note).
set -u
if [ "${TOLVANE_PACKAGE_TEST:-0}" != "1" ]; then echo "SKIP: runs with scripts/test -L package"; exit 0; fi
root="$1"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if dpkg-query -W -f='${Status}' tolvane 2>/dev/null | grep -q "install ok installed"; then
  echo "the package tolvane is installed already; this test would replace and remove it"
  exit 1
fi
tmp=$(mktemp -d)
chmod 755 "$tmp" # apt reads the package as its own user
installed=0
cleanup() {
  [ "$installed" = "1" ] && $SUDO apt-get remove -y -qq tolvane >/dev/null 2>&1
  rm -rf "$tmp"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# Built in scripts/package's own tree (build-package/ in the repository), so the tree of this
# test run stays as it is, and a package made before leaves little to build.
if ! env -u TOLVANE_BUILD_DIR "$root/scripts/package" "$tmp/out" >"$tmp/package.log" 2>&1; then
  tail -n 40 "$tmp/package.log"; echo "FAIL: scripts/package"; exit 1
fi
deb=$(tail -n 1 "$tmp/package.log")
version=$(sed -n 's/^project(Tolvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ "$deb" = "$tmp/out/tolvane_${version}_$(dpkg --print-architecture).deb" ] || fail "unexpected package file: $deb"
[ -f "$deb" ] || { echo "FAIL: no package written"; exit 1; }

# Control fields: the libraries the programs link were found by dpkg-shlibdeps, the fonts and the recognition data added.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6svgwidgets6 libdeflate0 libpugixml1v5 libtesseract5 fonts-noto-cjk tesseract-ocr-chi-sim tesseract-ocr-osd; do
  case ", $depends," in *", $needed "*|*", $needed,"*) ;; *) fail "Depends lacks $needed: $depends" ;; esac
done
[ "$(dpkg-deb -f "$deb" Package)" = "tolvane" ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"

# Contents: the two programs, the desktop files, the manual pages and Debian's documents, and
# no data folder beside the programs.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's#^\./#/#' >"$tmp/contents"
for f in /usr/bin/tolvane /usr/bin/tolvane-cli /usr/share/applications/tolvane.desktop \
         /usr/share/icons/hicolor/scalable/apps/tolvane.svg /usr/share/icons/hicolor/48x48/apps/tolvane.png \
         /usr/share/icons/hicolor/256x256/apps/tolvane.png /usr/share/man/man1/tolvane.1.gz \
         /usr/share/man/man1/tolvane-cli.1.gz /usr/share/doc/tolvane/copyright /usr/share/doc/tolvane/changelog.gz; do
  grep -qx "$f" "$tmp/contents" || fail "package lacks $f"
done
metainfo=$(grep -x '/usr/share/metainfo/.*\.metainfo\.xml' "$tmp/contents")
[ -n "$metainfo" ] || fail "package lacks AppStream metadata"
grep -E '/(file-watcher|electronic-records)' "$tmp/contents" && fail "package ships a data folder"

# lintian: no error (warnings are listed in the log).
lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1 || { cat "$tmp/lintian.txt"; fail "lintian found errors"; }
grep -q '^E:' "$tmp/lintian.txt" && { cat "$tmp/lintian.txt"; fail "lintian found errors"; }
sed 's/^/lintian: /' "$tmp/lintian.txt"

# Install as a user would, with what it depends on.
if ! $SUDO apt-get install -y -qq --no-install-recommends "$deb" >"$tmp/apt.log" 2>&1; then
  cat "$tmp/apt.log"; echo "FAIL: apt-get install"; exit 1
fi
installed=1
desktop-file-validate /usr/share/applications/tolvane.desktop || fail "desktop entry does not validate"
appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.txt" 2>&1 || { cat "$tmp/appstream.txt"; fail "metainfo does not validate"; }
for page in tolvane tolvane-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "manual page $page: $warnings"
done

[ "$(command -v tolvane-cli)" = "/usr/bin/tolvane-cli" ] || fail "tolvane-cli is not on the PATH"
out=$(tolvane-cli --version) || fail "tolvane-cli --version failed"
[ "$out" = "Tolvane $version" ] || fail "tolvane-cli --version: $out"

# The window program from the PATH, with a scratch home: it makes its data folder there.
home="$tmp/home"
mkdir -p "$home"
data="$home/.local/share/Tolvane"
out=$(env -u XDG_DATA_HOME HOME="$home" tolvane-cli data-folder)
[ "$out" = "$data" ] || fail "tolvane-cli data-folder: $out"
env -u XDG_DATA_HOME -u XDG_RUNTIME_DIR HOME="$home" QT_QPA_PLATFORM=offscreen timeout 60 tolvane >"$tmp/tolvane.log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  [ -s "$data/electronic-records/config.json" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"; wait "$pid" 2>/dev/null
else
  wait "$pid"; fail "tolvane ended by itself (exit code $?): $(cat "$tmp/tolvane.log")"
fi
[ "$(cat "$data/electronic-records/config.json" 2>/dev/null)" = '{"types":["默认"]}' ] || fail "no library with the default scan types in $data"
[ -d "$data/file-watcher" ] || fail "no scan inbox in $data"
for beside in /usr/bin/electronic-records /usr/bin/file-watcher; do
  [ ! -e "$beside" ] || fail "$beside was made beside the program"
done

# Removing the package leaves the user's library.
$SUDO apt-get remove -y -qq tolvane >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; fail "apt-get remove"; }
installed=0
[ ! -e /usr/bin/tolvane ] || fail "/usr/bin/tolvane is still there after removal"
[ -f "$data/electronic-records/config.json" ] || fail "removal touched the user's library"
exit $status
