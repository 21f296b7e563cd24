#!/usr/bin/env bash
# Builds the Debian package and starts the program from it, the way a user's machine would.
#
#   scripts/check-package.sh            build with `make package`, then check
#   scripts/check-package.sh FILE.deb   check a package built before
#
# Where debootstrap is present, the script runs as root and ALMACENARIO_NO_CHROOT is not 1 (the
# chroot takes a few minutes and a Debian mirror), the package is installed with apt into
# a fresh Debian 12 chroot (apt fetches what its Depends name from ALMACENARIO_MIRROR, by default
# deb.debian.org). Otherwise it is unpacked with `dpkg -x` into a temporary prefix and runs on this
# machine's libraries; then every library the program links must belong to a package its Depends
# name. Either way the installed program runs `--smoke-test` offscreen with HOME in a temporary
# folder, then once more with a portable.mode file beside it, and `--first-start` must write the
# current user's settings. Exit status 0 when everything holds.
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d /tmp/almacenario-package-check.XXXXXX)"
mounted=""
cleanup() {
    if [ -n "$mounted" ] && ! umount "$mounted"; then
        echo "left $work in place: $mounted is still mounted" >&2
        return
    fi
    rm -rf "$work"
}
trap cleanup EXIT

say() { printf '== %s\n' "$*"; }
fail() { printf 'FALLO: %s\n' "$*" >&2; exit 1; }

if [ $# -ge 1 ]; then
    deb="$(realpath "$1")"
else
    say "make package"
    make -C "$source_dir" package JOBS="${JOBS:-4}" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; fail "make package"; }
    deb="$(ls -t "$source_dir"/build/package/almacenario_*.deb | head -1)"
fi
[ -f "$deb" ] || fail "no package at $deb"
say "package $(basename "$deb") ($(du -h "$deb" | cut -f1))"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
# The package's own files, for the checks that look at what it ships.
tree="$work/unpacked/usr"
dpkg -x "$deb" "$work/unpacked"

# Runs the installed program with a fresh HOME and no display; extra arguments go to the program.
# The first argument is a command prefix that reaches the installed root ("" or "chroot ROOT").
run_installed() {
    local enter="$1" program="$2" home="$3"
    shift 3
    # shellcheck disable=SC2086  # $enter is a command prefix made of words on purpose
    $enter env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_RUNTIME_DIR="$home/.run" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$program" "$@"
}

check_program() {
    local enter="$1" prefix="$2" host_prefix="$3"
    local program="$prefix/bin/almacenario" host_home="$work/home" home="$4"

    say "almacenario --smoke-test (HOME=$home)"
    mkdir -p "$host_home/.run" && chmod 700 "$host_home/.run"
    output="$(cd "$work" && run_installed "$enter" "$program" "$home" --smoke-test 2>&1)" \
        || { printf '%s\n' "$output"; fail "the smoke test of the installed program failed"; }
    printf '%s\n' "$output" | tail -3
    grep -qx 'FROZEN SMOKE TEST: OK' <<<"$output" || fail "no FROZEN SMOKE TEST: OK line"
    [ -f "$host_home/.kestrova/almacenario/data/almacenario.db" ] || fail "no database in the user's folder"
    grep -q 'Almacenario .* iniciado' "$host_home/.kestrova/almacenario/logs/almacenario.log" || fail "no log"

    say "almacenario --first-start=english"
    run_installed "$enter" "$program" "$home" --first-start=english >/dev/null 2>&1 || fail "--first-start"
    grep -q '^fresh_start=1' "$host_home/.config/Kestrova/Almacenario.conf" || fail "install/fresh_start not written"
    grep -q '^language=english' "$host_home/.config/Kestrova/Almacenario.conf" || fail "install/language not written"

    say "almacenario --smoke-test with portable.mode beside the program"
    touch "$host_prefix/bin/portable.mode"
    run_installed "$enter" "$program" "$home" --smoke-test >/dev/null 2>&1 || fail "portable smoke test"
    [ -f "$host_prefix/bin/portable_data/data/almacenario.db" ] || fail "portable.mode was not honoured"
    run_installed "$enter" "$program" "$home" --first-start=polish >/dev/null 2>&1 || fail "portable --first-start"
    grep -q '^language=polish' "$host_prefix/bin/portable_data/settings/Kestrova/Almacenario.ini" \
        || fail "--first-start did not write the portable settings beside the program"
    rm -rf "$host_prefix/bin/portable.mode" "$host_prefix/bin/portable_data"
}

if [ "${ALMACENARIO_NO_CHROOT:-0}" != 1 ] && command -v debootstrap >/dev/null && [ "$(id -u)" -eq 0 ]; then
    root="$work/root"
    say "debootstrap bookworm into $root"
    debootstrap --variant=minbase bookworm "$root" "${ALMACENARIO_MIRROR:-http://deb.debian.org/debian}" \
        >"$work/debootstrap.log" 2>&1 || { tail -20 "$work/debootstrap.log"; fail "debootstrap"; }
    mount -t proc proc "$root/proc" && mounted="$root/proc"
    cp "$deb" "$root/tmp/almacenario.deb"
    say "apt-get install ./almacenario.deb in the chroot"
    chroot "$root" env DEBIAN_FRONTEND=noninteractive sh -c \
        'apt-get update -qq && apt-get install -y -qq --no-install-recommends /tmp/almacenario.deb' \
        >"$work/apt.log" 2>&1 || { tail -20 "$work/apt.log"; fail "the package does not install"; }
    mkdir -p "$root/tmp/home"
    work_in_root="$root/tmp"
    # Inside the chroot HOME is /tmp/home; outside the same folder is $work_in_root/home.
    ln -s "$work_in_root/home" "$work/home"
    check_program "chroot $root" /usr "$root/usr" /tmp/home
else
    say "dpkg -x into $work/unpacked (no debootstrap chroot here)"

    say "linked libraries against Depends"
    # One package name a line; "a (>= 1) | b" names both a and b.
    depends="$(dpkg-deb --field "$deb" Depends | sed 's/([^)]*)//g; s/|/,/g; s/ //g' | tr ',' '\n')"
    while read -r library; do
        path="$(ldconfig -p | awk -v lib="$library" '$1 == lib && /x86-64/ { print $NF; exit }')"
        [ -n "$path" ] || fail "$library is not on this machine"
        owner="$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -1 | cut -d: -f1)" \
            || owner="$(dpkg -S "$path" | head -1 | cut -d: -f1)"
        grep -qxF "$owner" <<<"$depends" || fail "$library comes from $owner, which Depends does not name"
        printf '   %-28s %s\n' "$library" "$owner"
    done < <(objdump -p "$tree/bin/almacenario" | awk '$1 == "NEEDED" { print $2 }')
    for package in $depends; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || fail "$package (Depends) is not installed here"
    done
    check_program "" "$tree" "$tree" "$work/home"
fi

say "files in the package"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print "   " $NF }'
if grep -qF "$source_dir" "$tree/bin/almacenario"; then
    fail "the installed program refers to the source tree $source_dir"
fi
python3 "$source_dir/scripts/check_install_tree.py" --tree "$tree" || fail "the installed desktop files do not fit"
command -v desktop-file-validate >/dev/null && desktop-file-validate "$tree"/share/applications/*.desktop
say "package check passed: $(basename "$deb")"
