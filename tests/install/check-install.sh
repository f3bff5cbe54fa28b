#!/bin/sh
# Installs the build into a scratch DESTDIR and checks what the desktop reads:
# the launcher, the AppStream metainfo, the file type and the icon.
# Usage: check-install.sh BUILD_DIR
set -eu
build="$1"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT INT TERM

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
share="$stage/usr/share"
id=org.example.Corvilen

test -x "$stage/usr/bin/corvilen"
test -f "$share/icons/hicolor/scalable/apps/$id.svg"
desktop-file-validate "$share/applications/$id.desktop"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"

# The MIME entry must build into a database, with the signature as its magic.
update-mime-database "$share/mime"
grep -q 'text/x-corvilen-ssa' "$share/mime/magic"
grep -q 'text/x-corvilen-ssa' "$share/mime/globs2"
echo "install checks passed"
