#!/usr/bin/env bash
# The DLL as released: no debug information inside, a GNU debuglink to Pellwick.dll.debug beside
# it through which addr2line resolves an address to its source line, no link time, and no path
# of the machine that built it.
set -euo pipefail
objdump=$1 addr2line=$2 dll=$(realpath "$3") source_dir=$4
debug=$dll.debug
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$debug" ] || fail "$debug is missing"
sections=$("$objdump" -h "$dll")
! grep -q ' \.debug_' <<<"$sections" || fail "debug sections left in $dll"
link=$("$objdump" -s -j .gnu_debuglink "$dll" 2>/dev/null) || fail "no .gnu_debuglink section"
grep -q 'Pellwick.dll.deb' <<<"$link" || fail "the debuglink does not name Pellwick.dll.debug: $link"

dump=$("$objdump" -p "$dll")
grep -q '^Time/Date stamp[[:space:]]*0$' <<<"$dump" || fail "a link time in the PE header"
for f in "$dll" "$debug"; do
  ! grep -qF "$source_dir" "$f" || fail "$f holds the build's path $source_dir"
done

# DllRegisterServer's export address, past its first instruction, read through the debuglink.
base=$(awk '/^ImageBase/ {print $2}' <<<"$dump")
index=$(sed -n 's/^\t\[ *\([0-9]*\)\] DllRegisterServer$/\1/p' <<<"$dump")
rva=$(sed -n "s/^\t\[ *$index\] +base\[ *[0-9]*\] \([0-9a-f]*\) Export RVA$/\1/p" <<<"$dump")
[ -n "$index" ] && [ -n "$rva" ] || fail "no export DllRegisterServer"
# With -i the frames of code inlined there come first (clang inlines more than gcc); the
# function itself is the last.
line=$(cd / && "$addr2line" -f -i -e "$dll" "$(printf '0x%x' $((16#$base + 16#$rva + 4)))" | tr '\n' ' ')
grep -Eq '(^| )DllRegisterServer(@[0-9]+)? /pellwick/module/Dll\.cpp:[0-9]+ $' <<<"$line" || fail "addr2line: $line"
echo "$(wc -c <"$dll") bytes, debug information $(wc -c <"$debug") bytes; addr2line: $line"
