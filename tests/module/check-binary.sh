#!/usr/bin/env bash
# The built DLL from the outside: exactly the four COM exports, imports from system DLLs only
# (not comctl32, whose version depends on the host's manifest), the loader's hardening flags, and
# no emulated thread-local storage (module/StaticRuntime.cpp).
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
# gcc's emulation of thread_local takes a TLS index and a semaphore of the host's on first use
# and never gives them back, so a host that loads and frees the module runs out of TLS indexes.
# The runtime's exception state is defined by the module itself; any other emulated variable
# (a thread_local in our code or one the runtime brings) links the emulation in again. The
# symbols are in the debug file beside the stripped DLL.
symbols=$dll
[ ! -f "$dll.debug" ] || symbols=$dll.debug
table=$("$objdump" -t "$symbols")
grep -q ' ___cxa_get_globals$' <<<"$table" || fail "no symbol ___cxa_get_globals in $symbols: no symbols to check"
emulated=$(grep -o '_*emutls[^ ]*' <<<"$table" | sort -u | tr '\n' ' ' || true)
[ -z "$emulated" ] || fail "emulated thread-local storage in $symbols: $emulated"

echo "exports: $exports; characteristics $characteristics; no emulated thread-local storage"
