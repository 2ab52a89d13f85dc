#!/usr/bin/env bash
# Lists the sources whose layout differs from .clang-format and exits 1 if there is any;
# `tools/check-format.sh --fix` rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=false
case "${1:-}" in
  --fix) fix=true ;;
  "") ;;
  *) echo "usage: tools/check-format.sh [--fix]" >&2; exit 2 ;;
esac

command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 2; }

off=()
while IFS= read -r -d '' file; do
  if $fix; then
    clang-format -i --style=file "$file"
  elif ! clang-format --style=file --dry-run -Werror "$file" >/dev/null 2>&1; then
    off+=("$file")
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')

if ((${#off[@]})); then
  printf '%s\n' "${off[@]}"
  echo "check-format: ${#off[@]} files differ from .clang-format (tools/check-format.sh --fix rewrites them)" >&2
  exit 1
fi
