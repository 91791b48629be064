#!/usr/bin/env bash
# The package pass: builds the Debian package, lints it, validates its
# metadata and menu entry, then installs it on a clean Debian 12 made with
# mmdebstrap from this machine's Debian archive, checks it there and purges it.
# The clean system needs root and the archive: without either that part says
# so and is skipped.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-package"
cache="$root/build-apt-cache"
started=$SECONDS

step() { printf '\n== %s (%d s)\n' "$*" $((SECONDS - started)); }
skip() {
  printf '\nSKIPPED: the clean-system install of the package: %s\n' "$*" >&2
  printf 'The package was built, linted and validated; it was NOT installed on a clean system.\n' >&2
  exit 0
}

step "Building the package"
bash "$root/scripts/build-package.sh" "$out" >"$out.log" 2>&1 || { tail -n 40 "$out.log"; exit 1; }
mv "$out.log" "$out/build.log"
debs=("$out"/tonwick_*_"$(dpkg --print-architecture)".deb)
deb="${debs[0]}"
[[ -f "$deb" ]] || { echo "no package in $out" >&2; exit 1; }
echo "$deb"

step "lintian"
lintian --fail-on error,warning --display-info "$deb" 2> >(grep -v 'running with root privileges' >&2)

step "AppStream metainfo and menu entry"
contents="$out/contents"
dpkg-deb -x "$deb" "$contents"
metainfo="$contents/usr/share/metainfo/io.github.tonwick.Tonwick.metainfo.xml"
report="$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)" || { echo "$report"; exit 1; }
echo "$report"
# The one pedantic note names the component id itself, which has its
# upper-case letter by the reverse-DNS convention; any other note fails.
if grep -E '^[EWIP]: ' <<<"$report" | grep -v ' cid-contains-uppercase-letter ' | grep -q .; then
  echo "appstreamcli reports more than the id's upper-case letter" >&2
  exit 1
fi
report="$(desktop-file-validate "$contents/usr/share/applications/tonwick.desktop" 2>&1)" || { echo "$report"; exit 1; }
[[ -z "$report" ]] || { echo "$report"; exit 1; }
echo "desktop-file-validate: clean"

# A clean system: Debian 12 from the archive this machine uses.
[[ "$(id -u)" == 0 ]] || skip "it needs root (mmdebstrap --mode=root, chroot, purge)"
command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed (bash scripts/setup.sh)"
# This machine's Debian 12 entries, deb822 and one-line, others left out.
sources="$out/debian.sources" list="$out/debian.list"
awk 'BEGIN { RS = ""; ORS = "\n\n" }
     /(^|\n)Types:([^\n]*[ \t])?deb([ \t\n]|$)/ && /(^|\n)Suites:[ \t]*bookworm([- \t\n]|$)/' \
  /etc/apt/sources.list.d/*.sources 2>/dev/null >"$sources" || true
grep -hE '^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?[^[:space:]]+[[:space:]]+bookworm(-updates|-security)?[[:space:]]' \
  /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null >"$list" || true
mirrors=()
[[ -s "$sources" ]] && mirrors+=("$sources")
[[ -s "$list" ]] && mirrors+=("$list")
((${#mirrors[@]} > 0)) || skip "no Debian 12 (bookworm) archive in /etc/apt/sources.list or /etc/apt/sources.list.d"
archive="$( (sed -n 's/^URIs:[ \t]*\([^ \t]*\).*/\1/p' "$sources"
             sed -E 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/' "$list") | sed -n 1p)"
/usr/lib/apt/apt-helper download-file "${archive%/}/dists/bookworm/InRelease" "$out/InRelease" >/dev/null 2>&1 ||
  skip "the Debian archive $archive cannot be reached"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"

step "Clean Debian 12 (mmdebstrap --variant=apt) from $archive"
# Downloaded packages are kept between runs in build-apt-cache/; apt checks
# each against the archive's index before it uses it.
mkdir -p "$cache"
rm -rf "$cache.new" && mkdir "$cache.new"
check=/tmp/tonwick-check
in_chroot() { printf 'chroot "$1" %s' "$*"; }
mmdebstrap --mode=root --variant=apt --format=null --skip=essential/unlink \
  --aptopt='APT::Install-Recommends "false"' \
  --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
  --setup-hook="sync-in '$cache' /var/cache/apt/archives/" \
  --customize-hook="mkdir -p \"\$1$check\"" \
  --customize-hook="copy-in '$deb' '$root/scripts/check-installed-package.sh' $check" \
  --customize-hook="$(in_chroot sh -c "'cd $check && apt-get install -y ./$(basename "$deb")'")" \
  --customize-hook="$(in_chroot sh -c "'dpkg-query -L tonwick >$check/files'")" \
  --customize-hook="$(in_chroot bash $check/check-installed-package.sh installed "$multiarch")" \
  --customize-hook="$(in_chroot apt-get install -y xvfb x11-utils)" \
  --customize-hook="sync-out /var/cache/apt/archives '$cache.new'" \
  --customize-hook="$(in_chroot bash $check/check-installed-package.sh window)" \
  --customize-hook="$(in_chroot apt-get purge -y tonwick)" \
  --customize-hook="$(in_chroot bash $check/check-installed-package.sh purged $check/files)" \
  bookworm /dev/null "${mirrors[@]}"
rm -rf "$cache" && mv "$cache.new" "$cache"

step "Package pass done"
