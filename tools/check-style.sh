#!/usr/bin/env bash
# Checks the tree's style, as the test command does before it builds: clang-format (.clang-format)
# over every C++ file, shellcheck over every shell script, pyflakes over every Python script (unused
# imports and names, names never defined). Each violation is printed; any fails the
# check (status 1). Files git ignores are left out; new ones not yet added are checked. The tree
# keeps to what the formatters of Debian 12 and 13 agree on (.clang-format says how), so that the
# verdict does not depend on which of the two runs it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

files() { git ls-files -z --cached --others --exclude-standard -- "$@" | while IFS= read -r -d '' f; do [[ -e $f ]] && printf '%s\n' "$f"; done; }

status=0
mapfile -t sources < <(files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}" || status=1
mapfile -t scripts < <(files '*.sh' .ci/run)
# Sourced files are followed from each script's own directory, as the scripts source them.
shellcheck --external-sources --source-path=SCRIPTDIR "${scripts[@]}" || status=1
mapfile -t pythons < <(files '*.py')
pyflakes3 "${pythons[@]}" || status=1
((status == 0)) && echo "check-style: ${#sources[@]} C++ files formatted ($(clang-format --version)), ${#scripts[@]} shell and ${#pythons[@]} Python scripts clean"
exit "$status"
