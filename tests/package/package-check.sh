#!/usr/bin/env bash
# The Debian packages as a user gets them, built by scripts/package.sh: what
# each holds and needs (quarnel-report nothing of Qt but Qt Core), each
# installed, run and purged clean in a root of its own, the programs run
# from it (versions, help, the demo report equal to the build tree's), the
# installed README's links, the metainfo's date, the validators and lintian,
# the manual pages, and the completion's answers in a bash of its own.
set -euo pipefail

usage() {
    echo "usage: $0 BUILD_DIR VERSION PROTOCOL_LIST QUARNEL_REPORT DEMO_DIR WORK_DIR" >&2
    exit 2
}
[[ $# -eq 6 ]] || usage
build=$1
version=$2
protocolList=$3
builtReport=$4
demo=$5
work=$6
here=$(dirname "$(realpath "$0")")
root=$(dirname "$(dirname "$here")")
# shellcheck disable=SC1091
source "$root/tests/cli/checks.sh"
rm -rf "$work"
mkdir -p "$work"
# Runs a checker with its output in WORK/NAME.log, shown only when it fails.
logged() {
    local log=$work/$1.log
    shift
    "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

arch=$(dpkg --print-architecture)
report_deb=$build/quarnel-report_${version}_${arch}.deb
window_deb=$build/quarnel_${version}_${arch}.deb
rm -f "$report_deb" "$window_deb"
before=$(git -C "$root" status --porcelain 2>/dev/null || true)
check "packages build" logged package-build env BUILD_DIR="$build" bash "$root/scripts/package.sh"
[[ -f $report_deb && -f $window_deb ]] || {
    echo "FAILED: no $report_deb or $window_deb" >&2
    checks_done
    exit 1
}
check "package build leaves the checkout as it was" \
    test "$(git -C "$root" status --porcelain 2>/dev/null || true)" = "$before"

# Each package holds its own files and none of the other's: the command with
# its manual page, completion and the documentation; the window with its
# own, and a link to that documentation.
files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort; }
check "quarnel-report holds the command, its manual page, completion and documentation" \
    test "$(files_of "$report_deb")" = "$(printf '%s\n' /usr/bin/quarnel-report \
        /usr/share/bash-completion/completions/quarnel-report \
        /usr/share/doc/quarnel-report/README.md.gz /usr/share/doc/quarnel-report/changelog.gz \
        /usr/share/doc/quarnel-report/copyright /usr/share/doc/quarnel-report/docs/screenshot.png \
        /usr/share/man/man1/quarnel-report.1.gz)"
check "quarnel holds the window, its manual page, desktop entry, icon and metainfo" \
    test "$(files_of "$window_deb")" = "$(printf '%s\n' /usr/bin/quarnel \
        /usr/share/applications/quarnel.desktop /usr/share/doc/quarnel \
        /usr/share/icons/hicolor/scalable/apps/quarnel.svg /usr/share/man/man1/quarnel.1.gz \
        /usr/share/metainfo/io.github.quarnel.Quarnel.metainfo.xml)"
check "quarnel's documentation is quarnel-report's" \
    grep -q ' \./usr/share/doc/quarnel -> quarnel-report$' <(dpkg-deb -c "$window_deb")
check "quarnel-report recommends both client libraries" \
    test "$(dpkg-deb -f "$report_deb" Recommends)" = "libfbclient2, libmariadb3"
check "quarnel-report suggests the engines" \
    test "$(dpkg-deb -f "$report_deb" Suggests)" = "firebird3.0-server-core, libmariadbd19"
check "quarnel depends on this quarnel-report" \
    grep -q "^quarnel-report (= $version)," <(dpkg-deb -f "$window_deb" Depends)
check "quarnel suggests the icon's plugin" test "$(dpkg-deb -f "$window_deb" Suggests)" = libqt6svg6
# Headless: Qt Core, and nothing of Qt Widgets, Qt GUI, X11, GL or xcb.
check "quarnel-report depends on Qt Core alone of Qt and no display library" \
    test "$(dpkg-deb -f "$report_deb" Depends | grep -oE 'qt6[a-z0-9-]*|libx[a-z0-9-]*|libgl[a-z0-9-]*' |
        sort -u)" = qt6core6

# Installed, run and purged in a root of their own, never the machine's:
# dpkg there knows of the machine's packages that these depend on (their
# status and file lists), so it checks the dependencies as the machine's
# would; it runs as the user, logs beside and triggers nothing.
tree=$work/root
admin=$tree/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/available"
needed=$(for deb in "$report_deb" "$window_deb"; do dpkg-deb -f "$deb" Depends; done |
    sed 's/[,|]/\n/g' | sed 's/(.*//; s/:.*//; s/ //g' | grep -v '^quarnel' | sort -u)
# A stanza of the status begins with its Package line.
awk -v needed="$needed" '
    BEGIN { RS = ""; FS = "\n"; ORS = "\n\n"; split(needed, names, "\n"); for (i in names) wanted[names[i]] = 1 }
    { name = $1; sub(/^Package: /, "", name); if (name in wanted) print }' \
    /var/lib/dpkg/status >"$admin/status"
for name in $needed; do
    cp /var/lib/dpkg/info/"$name".list /var/lib/dpkg/info/"$name":*.list "$admin/info/" 2>/dev/null || true
done
in_tree() { dpkg --root="$tree" --force-not-root --log="$work/dpkg.log" "$@"; }
# The files and links there, but dpkg's own.
installed() { (cd "$tree" && find . -path ./var/lib/dpkg -prune -o ! -type d -print | sort); }

check "quarnel-report installs alone" logged install-report in_tree --install "$report_deb"
report=$tree/usr/bin/quarnel-report
installed >"$work/report-alone"
check "quarnel-report links Qt Core alone of Qt, and no display library" \
    test "$(readelf -d "$report" | grep -oE 'lib(Qt6[A-Za-z]*|X11|GL|xcb)[^] ]*' | sort -u)" = \
    libQt6Core.so.6
check "quarnel-report --version" test "$("$report" --version)" = "quarnel-report $version"
check "quarnel-report --help" grep -q -- '--version' <("$report" --help)
# The demo's report, from the package as from the build tree, both layouts.
for protocol in mysqld-5 firebirdd-2.0; do
    status=0
    LC_ALL=C "$report" --protocol "$protocol" --settings "$demo/config/Quarnel/Quarnel.conf" \
        >"$work/packaged.$protocol" 2>"$work/packaged.$protocol.err" || status=$?
    [[ $status -eq 0 ]] || cat "$work/packaged.$protocol.err" >&2
    check "packaged demo report for $protocol: exit 0" test "$status" -eq 0
    check "packaged demo report for $protocol" grep -q ' hits on the whole pack' "$work/packaged.$protocol"
    LC_ALL=C "$builtReport" --protocol "$protocol" --settings "$demo/config/Quarnel/Quarnel.conf" \
        >"$work/built.$protocol" 2>/dev/null || true
    check "packaged demo report for $protocol equals the build tree's" \
        cmp "$work/packaged.$protocol" "$work/built.$protocol"
done

check "quarnel installs beside it" logged install-window in_tree --install "$window_deb"
# Without a display: the window would fail to open rather than answer.
noDisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
check "quarnel --version without a display" \
    test "$("${noDisplay[@]}" "$tree/usr/bin/quarnel" --version)" = "quarnel $version"
check "quarnel --help without a display" \
    grep -q '^Usage: quarnel$' <("${noDisplay[@]}" "$tree/usr/bin/quarnel" --help)
check "the licence is in /usr/share/doc/quarnel too" test -f "$tree/usr/share/doc/quarnel/copyright"

# The installed README points only at what the packages install: its links
# resolve beside it, and it names no file of the source tree.
doc=$tree/usr/share/doc/quarnel-report
gzip -dc "$doc/README.md.gz" >"$work/README.md"
check "installed README: the source tree's set-up left out" \
    test "$(grep -c 'run-demo.sh\|source tree only' "$work/README.md")" -eq 0
grep -o '](\([^)#]*\))' "$work/README.md" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*://' |
    sort -u >"$work/readme-links" || true
check "installed README links to something" test -s "$work/readme-links"
while read -r link; do
    check "installed README's link $link resolves" test -e "$doc/$link"
done <"$work/readme-links"
check "installed README names no file of the source tree" \
    test "$(grep -Ec '(^|[^/a-z])(scripts|src|tests|bench|debian|build|docs/man)/' "$work/README.md")" -eq 0
# The software centre's release date is the changelog entry's.
changelog_date=$(python3 -c 'import email.utils, sys
print(email.utils.parsedate_to_datetime(sys.argv[1]).date())' \
    "$(dpkg-parsechangelog -l "$root/debian/changelog" -S Date)")
check "metainfo release date is debian/changelog's ($changelog_date)" \
    grep -q "<release version=\"$version\" date=\"$changelog_date\"/>" \
    "$tree/usr/share/metainfo/io.github.quarnel.Quarnel.metainfo.xml"

check "desktop entry valid" \
    logged desktop-file-validate desktop-file-validate "$tree/usr/share/applications/quarnel.desktop"
check "AppStream metadata valid" logged appstreamcli appstreamcli validate --no-net \
    "$tree/usr/share/metainfo/io.github.quarnel.Quarnel.metainfo.xml"
# The .changes brings the source package and both binary ones.
check "lintian: no errors or warnings" logged lintian lintian --fail-on error,warning \
    "$build/package/quarnel_${version}_${arch}.changes"

for page in quarnel quarnel-report; do
    MANWIDTH=80 man --warnings -l "$tree/usr/share/man/man1/$page.1.gz" \
        >"$work/$page.txt" 2>"$work/$page.warnings" || true
    check "$page(1) renders" grep -q '^EXIT STATUS' "$work/$page.txt"
    check "$page(1) renders without warnings" test ! -s "$work/$page.warnings"
done

# The completion, in a bash of its own, against the protocol table.
printf '@PROTOCOL_NAMES@' >"$work/names.in"
"$protocolList" "$work/names.in" "$work/names"
mkdir -p "$work/files"
touch "$work/files/arena.conf" "$work/files/other.txt"
complete_words() {  # the words offered for the command line given, cursor at its end
    bash --norc --noprofile -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _quarnel_report
        printf "%s\n" "${COMPREPLY[@]}"' \
        complete "$tree/usr/share/bash-completion/completions/quarnel-report" "$@"
}
check "completion registered" grep -q '_quarnel_report quarnel-report$' \
    <(bash --norc -c 'source "$1"; complete -p quarnel-report' x \
        "$tree/usr/share/bash-completion/completions/quarnel-report")
check "--protocol <TAB> offers the 12 protocols" \
    test "$(complete_words quarnel-report --protocol '' | sort)" = "$(tr ' ' '\n' <"$work/names" | sort)"
check "the table has 12 protocols" test "$(wc -w <"$work/names")" -eq 12
check "--protocol fire<TAB>" \
    test "$(complete_words quarnel-report --protocol fire | sort | tr '\n' ' ')" = \
    "firebird-1.0 firebird-1.5 firebird-2.0 firebirdd-1.5 firebirdd-2.0 "
check "--protocol=interbase<TAB>" \
    test "$(complete_words quarnel-report --protocol = interbase | tr '\n' ' ')" = "interbase-5 interbase-6 "
check "--pro<TAB>" test "$(complete_words quarnel-report --pro)" = "--protocol"
check "--settings <TAB> offers files" \
    test "$(complete_words quarnel-report --settings "$work/files/ar")" = "$work/files/arena.conf"
check "--threshold <TAB> offers nothing" test -z "$(complete_words quarnel-report --threshold '')"
check "--weak-below <TAB> offers nothing" test -z "$(complete_words quarnel-report --weak-below '')"
# Every option that --help lists, and no other.
check "--<TAB> offers the options of --help" test \
    "$(complete_words quarnel-report -- | sort)" = \
    "$("$tree/usr/bin/quarnel-report" --help | grep -oE '^  (-h, )?--[a-z-]+' | grep -oE -- '--[a-z-]+' | sort)"

# Purged, each leaves nothing behind: without the window the command stays
# as it was installed alone, and works.
check "quarnel purges" logged purge-window in_tree --purge quarnel
check "purging quarnel leaves quarnel-report as installed alone" \
    test "$(installed)" = "$(cat "$work/report-alone")"
check "quarnel-report runs without quarnel" \
    test "$("$report" --version)" = "quarnel-report $version"
check "quarnel-report purges" logged purge-report in_tree --purge quarnel-report
check "nothing left behind" test -z "$(installed)"

checks_done
