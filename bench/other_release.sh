#!/usr/bin/env bash
# The benchmarks on the other supported release (Debian 13 on a Debian 12 machine, and the other way
# round), in a throwaway root of it: a minimal root made by mmdebstrap, a clean copy of the tree,
# and there tools/setup.sh bench, which installs what the root lacks, builds and runs them. The
# root's table is printed here and its figures come back to BUILD_DIR/bench-results-SUITE/.
#   bench/other_release.sh [BUILD_DIR]   (tools/setup.sh bench-other; BUILD_DIR defaults to build-bench)
# Needs root and Debian's mirror; about half an hour, most of it installing and building. A root
# made before may be given in TARBALUN_BENCH_ROOT: it is used (its src/ replaced) and kept.
set -euo pipefail
source_tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(mkdir -p "${1:-$source_tree/build-bench}" && cd "${1:-$source_tree/build-bench}" && pwd)
# shellcheck source=tests/package/throwaway_root.sh
source "$source_tree/tests/package/throwaway_root.sh"
needs_root_and git
suite=$(other_suite)
out=$build/bench-results-$suite
mkdir -p "$out"

if [[ -n ${TARBALUN_BENCH_ROOT:-} ]]; then
    root=$TARBALUN_BENCH_ROOT
    [[ -x $root/usr/bin/apt-get ]] || fail "$root is not a Debian root"
    rm -rf "$root/src"
else
    work=$(mktemp -d -t tarbalun-bench-root.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    root=$work/root
    echo "mmdebstrap: a minimal $suite root" >&2
    make_root "$suite" "$root" "$out/mmdebstrap.log" --variant=minbase --include=ca-certificates ||
        fail "mmdebstrap failed: $(tail -n 30 "$out/mmdebstrap.log")"
fi
copy_tree "$source_tree" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"

echo "in the $suite root: tools/setup.sh bench (log: $out/bench.log)" >&2
status=0
in_root "$root" chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    bash -c 'cd /src && tools/setup.sh bench' >"$out/bench.log" 2>&1 || status=$?
cp -r "$root/src/build-bench/bench-results/." "$out/" 2>/dev/null || true
((status == 0)) || fail "the bench failed in the $suite root: $(tail -n 40 "$out/bench.log")"
sed -n '/^Benchmarks, /,$p' "$out/bench.log"
