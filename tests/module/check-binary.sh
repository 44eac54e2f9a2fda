#!/usr/bin/env bash
# The built DLL from the outside: exactly the four COM exports, imports from system DLLs only
# (not comctl32, whose version depends on the host's manifest), and the loader's hardening flags.
set -euo pipefail
objdump=$1 dll=$2
dump=$("$objdump" -p "$dll")
fail() { echo "FAIL: $*" >&2; exit 1; }

exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^\t\[/ {print $NF} on && !/^\t\[/ {on=0}' <<<"$dump" | sort | tr '\n' ' ')
[ "$exports" = "DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer " ] || fail "exports: $exports"

allowed=" advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll user32.dll "
while read -r name; do
  case "$allowed" in *" ${name,,} "*) ;; *) fail "imports $name" ;; esac
done < <(awk '/DLL Name:/ {print $3}' <<<"$dump")

characteristics=$(awk '/^DllCharacteristics/ {print $2}' <<<"$dump")
(( (16#$characteristics & 0x40) != 0 )) || fail "DYNAMIC_BASE not set ($characteristics)"
(( (16#$characteristics & 0x100) != 0 )) || fail "NX_COMPAT not set ($characteristics)"
echo "exports: $exports; characteristics $characteristics"
