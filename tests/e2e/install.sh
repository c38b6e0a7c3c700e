#!/usr/bin/env bash
# The installed game: `cmake --install` into a temporary prefix puts the
# binary, the data, the desktop entry and the icon in their standard places,
# and the installed binary (started as the desktop entry says, from another
# folder) finds its data. The build tree's binary also runs from elsewhere.
set -euo pipefail
bin="$(realpath "$1")"
build="$(dirname "$bin")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

for f in bin/orbivore share/orbivore/engine.json share/orbivore/lang/English.json share/orbivore/sprites/blob/body.svg \
         share/applications/orbivore.desktop share/icons/hicolor/scalable/apps/orbivore.svg; do
  [[ -e "$prefix/$f" ]] || { echo "not installed: $f"; cat "$work/install.log"; exit 1; }
done
if [[ -e "$prefix/share/orbivore/orbivore.desktop" ]]; then echo "the desktop entry went into the data"; exit 1; fi

# The desktop entry's command, from a folder with no data/ in it.
exec_line="$(sed -n 's/^Exec=//p' "$prefix/share/applications/orbivore.desktop")"
[[ "$exec_line" == orbivore* ]] || { echo "unexpected Exec line: $exec_line"; exit 1; }
mkdir "$work/elsewhere"
cd "$work/elsewhere"
PATH="$prefix/bin:$PATH" $exec_line --headless --seconds 2 --profile "$work/profile" --report "$work/report.json"
grep -q '"frames": *120' "$work/report.json" || { echo "installed run: no 120-frame report"; cat "$work/report.json"; exit 1; }
grep -q "data $prefix/share/orbivore" "$work/profile/orbivore.log" || { echo "installed run read other data"; exit 1; }

# The build tree's binary from the same folder.
"$bin" --headless --seconds 1 --profile "$work/profile-build"
echo "installed to $prefix and started from $work/elsewhere"
