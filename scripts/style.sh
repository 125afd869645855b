#!/usr/bin/env bash
# Fails when a tracked C++ source or header differs from the style in .clang-format, naming
# every place; `clang-format-14 -i <file>` puts a file right.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh" --style
cd "$root"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
echo "Style: every C++ file as .clang-format has it"
