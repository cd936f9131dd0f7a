#!/bin/bash
# The README's first steps on a bare Debian root: a minimal root made by mmdebstrap (minbase,
# nothing more), a clean copy of the source tree in it, and there tools/setup.sh installs what it
# lists and builds the Debian package; then the tree configures, builds and passes its tests:
#     bash tests/package/fresh_root.sh OUTPUT [running|other|whole [SUITE]]
# "running" (the default) makes the root of the release this machine runs: the package list
# suffices there, however much the machine itself has installed, and the unit tests pass. "other"
# makes the root of the other supported release (Debian 13 on a Debian 12 machine and the other way
# round) and runs there what this machine's own suite cannot: the style check with that release's
# formatter, the package's checks with its lintian and AppStream, the unit and the end-to-end cases
# with its Qt, screen reader and sound servers. "whole" runs the README's test command itself,
# tools/setup.sh test, in a minimal root of SUITE (the running release unless named): the check for
# a change that adds a tool or a package, since this machine's suite cannot tell what its own
# installs hide. It takes most of an hour, is no case of the suite (the suite runs inside it), and
# wants a machine whose own suite is idle: the root's X servers share the machine's network
# namespace, which the command needs for the mirror. The logs go to OUTPUT. Needs root and Debian's
# mirror; skips (status 77) when not run as root.
set -euo pipefail
output=$(mkdir -p "${1:?the output directory is the first argument}" && cd "$1" && pwd)
which=${2:-running}
source_tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=tests/package/throwaway_root.sh
source "$source_tree/tests/package/throwaway_root.sh"
needs_root_and git
case $which in
    running) suite=$(running_suite) ;;
    other) suite=$(other_suite) ;;
    whole)
        suite=${3:-$(running_suite)}
        [[ " ${supported_suites[*]} " == *" $suite "* ]] ||
            fail "'$suite' is not one of ${supported_suites[*]}"
        ;;
    *) fail "usage: $0 OUTPUT [running|other|whole [SUITE]]" ;;
esac

work=$(mktemp -d -t tarbalun-fresh-root.XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root

echo "mmdebstrap: a minimal $suite root"
make_root "$suite" "$root" "$output/fresh-mmdebstrap.log" --variant=minbase ||
    fail "mmdebstrap failed: $(tail -n 30 "$output/fresh-mmdebstrap.log")"

copy_tree "$source_tree" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"

step() {
    local name=$1
    shift
    echo "in the $suite root: $*"
    in_root "$root" chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        bash -c 'cd /src && "$@"' bash "$@" >"$output/fresh-$name.log" 2>&1 ||
        fail "'$*' failed in the fresh $suite root: $(tail -n 40 "$output/fresh-$name.log")"
}
if [[ $which == whole ]]; then
    # The root goes with its build directories; the command's test logs, and those of the fresh
    # roots it makes in turn, are kept in OUTPUT/root-logs, passed or failed.
    # shellcheck disable=SC2317  # the EXIT trap calls it
    keep_logs() {
        local dir
        for dir in build/Testing/Temporary build-sanitize/Testing/Temporary build/fresh build/fresh-other; do
            [[ -d $root/src/$dir ]] || continue
            mkdir -p "$output/root-logs/$dir"
            cp -r "$root/src/$dir/." "$output/root-logs/$dir/"
        done
    }
    trap 'keep_logs || true; rm -rf "$work"' EXIT
    step test tools/setup.sh test
    echo "the README's test command passed in a fresh $suite root"
    exit 0
fi
step package tools/setup.sh package
step configure cmake --preset default
step build cmake --build --preset default
step unit ctest --preset unit
if [[ $which == other ]]; then
    step style tools/check-style.sh
    mkdir "$root/src/package"
    mv "$root/src"/tarbalun_*.deb "$root/src"/tarbalun_*.changes "$root/src"/tarbalun_*.buildinfo "$root/src/package/"
    step package-check bash tests/package/check_package.sh package build
    # The root's X servers get a network namespace of their own: abstract X sockets are per
    # namespace, and the machine's own servers would otherwise answer the root's clients. A case
    # that fails is run once more: under load Orca 48 now and then leaves a window unannounced
    # (three of five runs beside a second suite here, none of three on a quieter machine), and
    # this root stands for a release the machine does not run; the log keeps both tries.
    step e2e unshare --net -- ctest --preset e2e --repeat until-pass:2
fi
echo "the fresh $suite root installed, built, tested and packaged the tree"
