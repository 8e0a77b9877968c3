#!/bin/sh
# Packs the news for the Varnix handheld into one zip file:
#   filer.bat a ARCHIVE FILE...
# Uses 7z (p7zip-full) and falls back to bsdtar (libarchive-tools).

usage() {
  echo "usage: filer.bat a ARCHIVE FILE..." >&2
  exit 2
}

[ "$#" -ge 3 ] || usage
[ "$1" = "a" ] || usage
archive="$2"
shift 2

for file in "$@"; do
  if [ ! -f "$file" ]; then
    echo "filer.bat: no such file: $file" >&2
    exit 1
  fi
done

if command -v 7z >/dev/null 2>&1; then
  # -sae keeps the archive name exactly as given (no ".zip" added).
  exec 7z a -tzip -sae -bso0 -bsp0 -- "$archive" "$@"
elif command -v bsdtar >/dev/null 2>&1; then
  exec bsdtar --format zip -cf "$archive" -- "$@"
else
  echo "filer.bat: no archiver found; install p7zip-full or libarchive-tools" >&2
  exit 127
fi
