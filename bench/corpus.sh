#!/usr/bin/env bash
# Extracts the C sources of Debian's linux-source-6.1 package outside the repository and
# writes three sorted file lists of its .c files of at most 65,535 bytes:
#   small.list   drivers/usb/serial
#   medium.list  fs/ and kernel/
#   large.list   everything
# Usage: bench/corpus.sh [DIR]   (default: $CORVANE_CORPUS or ~/.cache/corvane-corpus)
# Needs: apt-get install linux-source-6.1
set -euo pipefail
dir=${1:-${CORVANE_CORPUS:-$HOME/.cache/corvane-corpus}}
tarball=$(ls /usr/src/linux-source-6.1.tar.* 2>/dev/null | head -n 1 || true)
if [ -z "$tarball" ]; then
  echo "corpus.sh: /usr/src/linux-source-6.1.tar.* not found; apt-get install linux-source-6.1" >&2
  exit 1
fi
mkdir -p "$dir"
if [ ! -d "$dir/linux-source-6.1" ]; then
  echo "extracting $tarball into $dir ..." >&2
  tar -xf "$tarball" -C "$dir" --wildcards '*.c'
fi
cd "$dir/linux-source-6.1"
list() { find "$@" -name '*.c' -type f -size -65536c | LC_ALL=C sort; }
list drivers/usb/serial >"$dir/small.list"
list fs kernel >"$dir/medium.list"
list . | sed 's|^\./||' >"$dir/large.list"
for size in small medium large; do
  printf '%-7s %6d files %5d MB\n' "$size" "$(wc -l <"$dir/$size.list")" \
    "$(( $(xargs -a "$dir/$size.list" cat | wc -c) / 1000000 ))"
done
echo "corpus root: $dir/linux-source-6.1" >&2
