#!/bin/sh
# Writes the Debian changelog of the package, gzipped as Debian wants it (-9n), from
# CHANGELOG.md: each "## VERSION (YYYY-MM-DD)" release becomes an entry signed by the maintainer
# at noon UTC of that day, each "- " item a "  * " line, each continuation line (two spaces) a
# continuation under its item. Anything else after the first release heading is refused, and so
# is a newest release that is not VERSION: the package must not describe another version.
# Usage: debian_changelog.sh CHANGELOG.md PACKAGE VERSION MAINTAINER OUTPUT.gz
set -eu
in=$1 package=$2 version=$3 maintainer=$4 out=$5
trap 'rm -f "$out.txt" "$out.tmp"' EXIT

awk -v package="$package" -v version="$version" -v maintainer="$maintainer" -v file="$in" '
function fail(text) { printf "%s:%d: %s\n", file, NR, text > "/dev/stderr"; failed = 1; exit 1 }
function sign() { if (entries) printf "\n -- %s  %s\n", maintainer, stamp }
/^## / {
    if ($0 !~ /^## [^ ]+ \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)$/)
        fail("a release heading is \"## VERSION (YYYY-MM-DD)\"")
    sign()
    day = substr($3, 2, 10)
    if (!entries && $2 != version)
        fail("the newest release is " $2 ", the program " version ": add a release " version)
    cmd = "date -u -R -d \"" day " 12:00\""
    stamp = ""
    cmd | getline stamp
    close(cmd)
    if (stamp == "") fail("not a date: " day)
    printf "%s%s (%s) unstable; urgency=medium\n\n", entries ? "\n" : "", package, $2
    entries++
    next
}
!entries || /^[ \t]*$/ { next }
/^- / { print "  * " substr($0, 3); next }
/^  [^ ]/ { print "    " substr($0, 3); next }
{ fail("expected a \"- \" item or its continuation (two spaces)") }
END {
    if (failed) exit 1
    if (!entries) { printf "%s: no release (\"## VERSION (YYYY-MM-DD)\")\n", file > "/dev/stderr"; exit 1 }
    sign()
}' "$in" >"$out.txt"
gzip -9n <"$out.txt" >"$out.tmp"
mv -f "$out.tmp" "$out"
