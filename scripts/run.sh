#!/usr/bin/env bash
# Installs what is missing, builds the program, installs it into its program
# folder ~/.local/opt/korvell with the report template and a desktop entry,
# and starts it there. The libraries (*.storage) in that folder are the
# user's: installing again never touches them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
. scripts/build_jobs.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(build_jobs)" --target korvell korvell_icon korvell-tool
template_built=yes
cmake --build build -j"$(build_jobs)" --target korvell_template >/dev/null 2>&1 || template_built=no

prefix="$HOME/.local/opt/korvell"
mkdir -p "$prefix"
# Copy beside and rename, so a running copy keeps its executable intact.
install -m 755 build/src/app/korvell "$prefix/korvell.new"
mv -f "$prefix/korvell.new" "$prefix/korvell"
# The command-line tool beside it, so `korvell-tool check .` works in the program folder.
install -m 755 build/src/tool/korvell-tool "$prefix/korvell-tool.new"
mv -f "$prefix/korvell-tool.new" "$prefix/korvell-tool"
# The standard norms' data file, read by "Нормы из стандартов..." and korvell-tool init.
mkdir -p "$prefix/standard-norms"
install -m 644 data/standard-norms/gost-9128-2013.csv "$prefix/standard-norms/gost-9128-2013.csv"
if [ "$template_built" = yes ] && [ -f build/src/app/korvell.xls ]; then
  install -m 644 build/src/app/korvell.xls "$prefix/korvell.xls"
else
  echo "Notice: the report template korvell.xls is not built yet; reports need it in $prefix."
fi

icons="$HOME/.local/share/icons/hicolor"
QT_QPA_PLATFORM=offscreen build/src/app/korvell_icon "$icons"
applications="$HOME/.local/share/applications"
mkdir -p "$applications"
cat > "$applications/korvell.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Корвелл
Comment=Подбор состава минеральной части асфальтобетонной смеси
Exec=$prefix/korvell
Path=$prefix
Icon=korvell
Terminal=false
Categories=Office;Science;
DESKTOP
command -v update-desktop-database >/dev/null && update-desktop-database "$applications" >/dev/null 2>&1 || true
command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t "$icons" >/dev/null 2>&1 || true

echo "Installed into $prefix (libraries: materials.storage, norms.storage, receipts.storage there)."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here; start it from the desktop menu (Корвелл) or as $prefix/korvell."
  exit 0
fi
cd "$prefix"
exec "$prefix/korvell"
