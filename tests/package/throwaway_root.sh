# shellcheck shell=bash
# Throwaway Debian roots for the package cases, sourced by clean_system.sh and fresh_root.sh.
#   needs_root_and TOOL...                       skips (77) unless run as root; fails without a TOOL
#   running_suite                                the codename of the Debian release running the case
#   other_suite                                  the other supported release's codename
#   make_root SUITE ROOT LOG [mmdebstrap options...]   a root of SUITE from Debian's mirror
#   in_root ROOT COMMAND...                      COMMAND with ROOT's /proc, /dev, /sys and /tmp mounted
#   copy_tree SOURCE ROOT                        SOURCE's tree as a clone would hold it, in ROOT/src

throwaway_mirror=${TARBALUN_DEBIAN_MIRROR:-http://deb.debian.org}
# The releases the tree builds on, oldest first.
supported_suites=(bookworm trixie)

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

needs_root_and() {
    if (($(id -u) != 0)); then
        echo "SKIP: a throwaway Debian root needs root (mmdebstrap, chroot)" >&2
        exit 77
    fi
    local tool
    for tool in mmdebstrap unshare mountpoint "$@"; do
        command -v "$tool" >/dev/null || fail "the tool '$tool' is missing"
    done
}

# A package built here links this release's libraries, so its clean system is a root of the same
# release; /etc/os-release names it.
running_suite() {
    local suite
    suite=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
    [[ " ${supported_suites[*]} " == *" $suite "* ]] ||
        fail "this machine runs '${suite:-an unnamed release}', not one of ${supported_suites[*]}"
    printf '%s\n' "$suite"
}

other_suite() {
    local running suite
    running=$(running_suite) || exit 1
    for suite in "${supported_suites[@]}"; do
        [[ $suite == "$running" ]] || { printf '%s\n' "$suite"; return; }
    done
}

make_root() {
    local suite=$1 root=$2 log=$3
    shift 3
    mmdebstrap "$@" "$suite" "$root" \
        "deb $throwaway_mirror/debian $suite main" \
        "deb $throwaway_mirror/debian $suite-updates main" \
        "deb $throwaway_mirror/debian-security $suite-security main" >"$log" 2>&1
}

# The mounts live in a mount namespace of their own. Where / is a mount point they are private to it
# and end with it. Inside a chroot or a container whose / is not a mount point, unshare cannot change
# the propagation of / ("Invalid argument"): there they keep the propagation they inherit, and the
# inner script unmounts them itself on its way out, so that none outlives the command.
in_root() {
    local root=$1 propagation=private
    shift
    mountpoint -q / || propagation=unchanged
    # shellcheck disable=SC2016  # the inner script takes the root as its argument
    unshare --mount --propagation "$propagation" -- bash -c '
        set -e
        root=$1; shift
        trap "umount -R \"\$root/tmp\" \"\$root/sys\" \"\$root/dev\" \"\$root/proc\" 2>/dev/null || true" EXIT
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount --make-rslave "$root/dev"
        mount -t sysfs sysfs "$root/sys"
        mount -t tmpfs tmpfs "$root/tmp"
        "$@"' bash "$root" "$@"
}

# The copy holds what a clone would, with the working tree's changes: tracked files and new ones git
# does not ignore, none of the tree's build directories. Its own git index lets the package build
# list the files as it does in a clone.
copy_tree() {
    local source=$1 root=$2
    mkdir "$root/src"
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [[ -e $file || -L $file ]] && printf '%s\0' "$file"; done |
        tar --null -T - -cf -) | tar -xf - -C "$root/src"
    git -C "$root/src" init -q
    git -C "$root/src" add -A
}
