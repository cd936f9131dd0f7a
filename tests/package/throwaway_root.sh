# shellcheck shell=bash
# Throwaway Debian 12 roots for the package cases, sourced by clean_system.sh and fresh_root.sh.
#   needs_root_and TOOL...                       skips (77) unless run as root; fails without a TOOL
#   make_root ROOT LOG [mmdebstrap options...]   a bookworm root from Debian's mirror
#   in_root ROOT COMMAND...                      COMMAND with ROOT's /proc, /dev, /sys and /tmp mounted

throwaway_mirror=${TARBALUN_DEBIAN_MIRROR:-http://deb.debian.org}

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

make_root() {
    local root=$1 log=$2
    shift 2
    mmdebstrap "$@" bookworm "$root" \
        "deb $throwaway_mirror/debian bookworm main" \
        "deb $throwaway_mirror/debian bookworm-updates main" \
        "deb $throwaway_mirror/debian-security bookworm-security main" >"$log" 2>&1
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
