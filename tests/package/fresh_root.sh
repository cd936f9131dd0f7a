#!/bin/bash
# The README's first steps on a bare Debian 12: a minimal root made by mmdebstrap (minbase, nothing
# more), a clean copy of the source tree in it, and there tools/setup.sh installs what it lists and
# builds the Debian package; then the tree configures, builds and passes its unit tests:
#     bash tests/package/fresh_root.sh OUTPUT
# A package missing from tools/debian-packages.txt fails it here, however much the machine running
# the suite has installed. The end-to-end cases are left to the suite itself: they add nothing a
# missing package would not already break in the build or the unit tests. The logs go to OUTPUT.
# Needs root and Debian's mirror; skips (status 77) when not run as root.
set -euo pipefail
output=$(mkdir -p "${1:?the output directory is the first argument}" && cd "$1" && pwd)
source_tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=tests/package/throwaway_root.sh
source "$source_tree/tests/package/throwaway_root.sh"
needs_root_and git

work=$(mktemp -d -t tarbalun-fresh-root.XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root

echo "mmdebstrap: a minimal Debian 12 root"
make_root "$root" "$output/fresh-mmdebstrap.log" --variant=minbase ||
    fail "mmdebstrap failed: $(tail -n 30 "$output/fresh-mmdebstrap.log")"

# The copy holds what a clone would, with the working tree's changes: tracked files and new ones git
# does not ignore, none of the tree's build directories. Its own git index lets the package build
# list the files as it does in a clone.
mkdir "$root/src"
(cd "$source_tree" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file || -L $file ]] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -xf - -C "$root/src"
git -C "$root/src" init -q
git -C "$root/src" add -A
cp /etc/resolv.conf "$root/etc/resolv.conf"

step() {
    local name=$1
    shift
    echo "in the root: $*"
    in_root "$root" chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        bash -c 'cd /src && "$@"' bash "$@" >"$output/fresh-$name.log" 2>&1 ||
        fail "'$*' failed in the fresh root: $(tail -n 30 "$output/fresh-$name.log")"
}
step package tools/setup.sh package
step configure cmake --preset default
step build cmake --build --preset default
step unit ctest --preset unit
echo "the fresh root installed, built, tested and packaged the tree"
