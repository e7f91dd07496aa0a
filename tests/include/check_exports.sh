#!/usr/bin/env bash
# tests/include/check_exports.sh <nm> <libqor.so or qor> <include/qor> [<readelf>]
# libqor exports its C API and nothing else: every dynamic symbol it
# defines is a name the public headers declare QOR_API, and every such
# name is defined there. Lists the offending names and fails otherwise.
# The program exports the same C API. A program's dynamic table also
# holds what is none of ours: the names of the C library's start-up
# files, and data of other libraries copied into the program at its link
# (a copy relocation names each). With readelf given, those are left out
# for a file that has a program interpreter.
set -euo pipefail
nm_tool=$1 lib=$2 headers=$3 readelf_tool=${4:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The names the headers declare: comments and preprocessor lines out, then
# the identifier each QOR_API declaration introduces (before the opening
# parenthesis of a function, at the end of a variable's declarator).
perl -0777 -ne '
    s{/\*.*?\*/}{ }gs; s{//[^\n]*}{}g; s{^\s*#[^\n]*}{}mg;
    while (/\bQOR_API\b([^;]*);/g) {
        my $d = $1;
        $d =~ s/\bQOR_PRINTF\s*\([^)]*\)//g;
        if ($d =~ /^\s*extern\b/) { $d =~ s/\[.*//s; print "$1\n" if $d =~ /(\w+)\s*$/; }
        else { print "$1\n" if $d =~ /(\w+)\s*\(/; }
    }' "$headers"/*.h | sort -u >"$work/declared"

# AddressSanitizer gives each exported variable an indicator of its own,
# "__odr_asan.<name>": it stands for the variable and is checked as such.
"$nm_tool" -D --defined-only "$lib" |
    awk '{ sub(/@.*/, "", $NF); sub(/^__odr_asan[.]/, "", $NF); print $NF }' |
    sort -u >"$work/exported"

if [ -n "$readelf_tool" ] && "$readelf_tool" -lW "$lib" | grep -q 'INTERP'; then
    {
        printf '%s\n' _start _IO_stdin_used __data_start data_start
        "$readelf_tool" -rW "$lib" | awk '$3 ~ /_COPY$/ { sub(/@.*/, "", $5); print $5 }'
    } | sort -u >"$work/not_ours"
    comm -23 "$work/exported" "$work/not_ours" >"$work/ours"
    mv "$work/ours" "$work/exported"
fi

if [ "$(wc -l <"$work/declared")" -lt 100 ]; then
    echo "only $(wc -l <"$work/declared") QOR_API names found in $headers: the header scan is broken"
    exit 1
fi

status=0
comm -23 "$work/exported" "$work/declared" >"$work/extra"
if [ -s "$work/extra" ]; then
    echo "exported by $lib but declared in no public header ($(wc -l <"$work/extra")):"
    if command -v c++filt >/dev/null; then c++filt <"$work/extra" >"$work/shown"; else cp "$work/extra" "$work/shown"; fi
    head -n 200 "$work/shown"
    status=1
fi
comm -13 "$work/exported" "$work/declared" >"$work/missing"
if [ -s "$work/missing" ]; then
    echo "declared QOR_API but not exported ($(wc -l <"$work/missing")):"
    head -n 200 "$work/missing"
    status=1
fi
[ $status -eq 0 ] && echo "$(wc -l <"$work/exported") exports, all declared in the public headers"
exit $status
