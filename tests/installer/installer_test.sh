#!/usr/bin/env bash
# The setup program and its uninstaller under Wine, each check in a fresh prefix of its own.
#
#   installer_test.sh CHECK BUILD_DIR GOLDEN_POST HOLD_MODULE_EXE SETUP_WINDOW_EXE
#
#   install              over a copy registered by hand elsewhere, the silent setup exits 0, has
#                        unregistered that copy and left the class, ProgID, category and
#                        Add/Remove entries (its icon the DLL's); the stand-in host finds Pellwick
#                        and posts the sample; DLL, setup and uninstaller carry Pellwick's icon
#   upgrade_and_refusals a higher version upgrades in place; a lower one is refused (exit code 3)
#                        and changes nothing; while a process holds Pellwick.dll loaded, setup
#                        and uninstaller refuse (exit code 4) and change nothing
#   upgrade_page         the setup run over an install, on the screen: its first page names the
#                        installed version and the new one (or says the same is repaired); Cancel
#                        leaves the install as it was (exit code 1), Next upgrades it, and the
#                        install details show each command once, without doubled blanks
#   uninstall            the silent uninstaller removes files, class, ProgID and Add/Remove entry,
#                        keeps the user's header and Kelvadon's category; the host finds no plug-in
#   failed_registration  a DLL that regsvr32 cannot register fails the setup with exit code 5
#   win64                on 64-bit Windows (the 32-bit setup, regsvr32 and host through WoW64):
#                        the files only in Program Files (x86), the class only in the registry's
#                        32-bit view, the Add/Remove entry in the 32-bit Uninstall key; the host
#                        posts the sample; the uninstaller removes it all and keeps the header
#   signed_release       release.sh --sign with a throwaway certificate: the DLL, the setup and
#                        the uninstaller that setup installs verify, the zip and SHA256SUMS hold
#                        the signed files, the debug file still serves the signed DLL, and the
#                        password is on no command line
#
# The setups are built with installer/make-setup.sh from BUILD_DIR. Everything happens in
# BUILD_DIR/installer-tests/CHECK, which goes at the end.
set -euo pipefail

CHECK=$1
BUILD=$(cd "$2" && pwd)
GOLDEN=$3
HOLD=$4
SETUP_WINDOW=$5
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WORK=$BUILD/installer-tests/$CHECK

# The Wine processes of this check get no stream of CTest's: a service that Wine starts for a
# fresh prefix would inherit CTest's output pipe and hold it open. So the checks run in a child
# whose streams all go to a log, printed here when it is done.
if [ -z "${PELLWICK_INSTALLER_TEST_CHILD:-}" ]; then
  rm -rf "$WORK"
  mkdir -p "$WORK"
  status=0
  PELLWICK_INSTALLER_TEST_CHILD=1 bash "$0" "$@" </dev/null >"$WORK.log" 2>&1 || status=$?
  cat "$WORK.log"
  rm -rf "$WORK"
  exit "$status"
fi

# The 64-bit check's prefix is a 64-bit Windows; every other check's a 32-bit one.
ARCH=win32
[ "$CHECK" != win64 ] || ARCH=win64
export WINEPREFIX=$WORK/prefix WINEARCH=$ARCH WINEDEBUG=-all LANG=C LC_ALL=C
CLSID='{1FFB8E4F-A941-4008-826D-A6932019D9E6}'
CATEGORY='{833F4274-5632-41DB-8FC5-BF3041CEA3F1}'
CLASS_KEY="HKCR\\CLSID\\$CLSID"
PROGID_KEY='HKCR\Pellwick.HelloWorld'
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellwick'
SETTINGS_KEY='HKCU\Software\Quorbeck Software\Kelvadon\Plugins\Pellwick'
FOLDER='C:\Program Files\Pellwick'
UNIX_FOLDER=$WINEPREFIX/drive_c/Program\ Files/Pellwick

# The reg.exe the checks read the registry with (the 64-bit check: the 64-bit one).
REG=(wine reg)

fail() {
  echo "FAIL ($CHECK): $*" >&2
  exit 1
}
step() { echo "-- $*"; }

# A display of its own as well: with its own prefix and display a check shares nothing (no
# clipboard, no focus) with the tests beside it.
# shellcheck source=tests/support/xvfb.sh
. "$ROOT/tests/support/xvfb.sh"
stop() {
  wineserver -k 2>/dev/null || true
  stop_xvfb
}
trap stop EXIT
start_xvfb 1280x1024 || fail "no X display"

# The check's prefix is a copy of a pristine one: Wine's first start of a prefix is the slowest
# part of a check, and a copy of a prefix nothing has run in is as new as that first start.
# The pristine prefix is made once per architecture and Wine version, in a folder that build
# trees may share (the first check to need it makes it, the others wait), and its server has
# exited before it is copied.
pristine=${PELLWICK_PRISTINE_PREFIXES:-$BUILD/installer-tests}/pristine-$ARCH
mkdir -p "$(dirname "$pristine")"
made_by="$(wine --version) $ARCH"
exec {pristine_lock}>"$pristine.lock"
flock "$pristine_lock"
if [ "$(cat "$pristine.made-by" 2>/dev/null)" != "$made_by" ]; then
  step "a pristine $ARCH prefix"
  rm -rf "$pristine" "$pristine.made-by"
  mkdir -p "$pristine"
  (
    # A server of the default kind, which ends by itself a few seconds after the last program
    # (Wine's services included), writing the registry out as it goes.
    export WINEPREFIX=$pristine
    wine wineboot >/dev/null 2>&1
    # No window manager on the checks' displays: unmanaged windows, or Wine waits for one at
    # every hide.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    timeout 60 wineserver -w || fail "the pristine prefix's Wine server did not end within 60 s"
  )
  printf '%s\n' "$made_by" >"$pristine.made-by"
fi
cp -a "$pristine" "$WINEPREFIX"
exec {pristine_lock}>&-
wineserver -p >/dev/null 2>&1
wine wineboot >/dev/null 2>&1

# shellcheck source=/dev/null
. "$BUILD/installer/version.env"
VERSION=$PELLWICK_VERSION
IFS=. read -r major minor patch <<<"$VERSION"
HIGHER=$major.$minor.$((patch + 1))

# The setup of VERSION (built once per check).
setup() {
  local exe=$WORK/setups/Pellwick-$1-setup.exe
  [ -f "$exe" ] || "$ROOT/installer/make-setup.sh" "$BUILD" "$WORK/setups" "$1" >/dev/null
  printf '%s' "$exe"
}

# Runs the setup of VERSION silently; its exit code must be EXPECTED.
install() {
  local version=$1 expected=$2 status=0
  step "setup $version /S, expecting exit code $expected"
  wine "$(setup "$version")" /S || status=$?
  [ "$status" = "$expected" ] || fail "setup $version exited with $status, not $expected"
}

# What a program printed, on one line (for a failure's message).
said() { printf '%s' "$1" | tr -d '\r' | tr -s '\n' ' '; }

# The data of a value (the default value for "") of a registry key; fails when it is missing.
value() {
  local key=$1 name=$2 out
  if [ -z "$name" ]; then
    out=$("${REG[@]}" query "$key" /ve 2>&1) || fail "no default value in $key (reg: $(said "$out"))"
    name='(Default)'
  else
    out=$("${REG[@]}" query "$key" /v "$name" 2>&1) || fail "no value $name in $key (reg: $(said "$out"))"
  fi
  printf '%s\n' "$out" | tr -d '\r' | awk -v name="$name" -F '    ' '$2 == name {print $4}'
}

expect_value() {
  local got
  got=$(value "$1" "$2")
  [ "$got" = "$3" ] || fail "$1 ${2:-(default)}: '$got', expected '$3'"
}

has_key() { "${REG[@]}" query "$1" >/dev/null 2>&1; }
expect_key() {
  local out
  out=$("${REG[@]}" query "$1" 2>&1) || fail "$1 is missing (reg: $(said "$out"); its parent: $(said "$("${REG[@]}" query "${1%\\*}" /s 2>&1)"))"
}
expect_no_key() { ! has_key "$1" || fail "$1 is still there"; }

# Everything an install consists of, to compare before and after a refusal.
state() {
  wine reg query "$CLASS_KEY" /s 2>&1 || true
  wine reg query "$PROGID_KEY" /s 2>&1 || true
  wine reg query "$UNINSTALL_KEY" /s 2>&1 || true
  (cd "$UNIX_FOLDER" 2>/dev/null && find . -type f -printf '%p %s %T@\n' | sort && sha256sum -- *) || true
}

# The stand-in host, headless; its exit code and log land in $WORK/host-NAME.*.
host() {
  local name=$1 status=0
  rm -f "$WORK/host-$name.post"
  wine "$BUILD/tools/standin-host/kelvadon-standin.exe" --headless \
    --output "$(winepath -w "$WORK/host-$name.post")" >"$WORK/host-$name.log" 2>&1 || status=$?
  echo "$status" >"$WORK/host-$name.status"
  cat "$WORK/host-$name.log"
}

# Keeps Pellwick.dll loaded in another process until release_dll.
HOLDER=
hold_dll() {
  rm -f "$WORK/held"
  wine "$HOLD" "$FOLDER\\Pellwick.dll" "$(winepath -w "$WORK/held")" &
  HOLDER=$!
  for _ in $(seq 200); do
    [ -f "$WORK/held" ] && return 0
    kill -0 "$HOLDER" 2>/dev/null || fail "hold-module did not load Pellwick.dll"
    sleep 0.1
  done
  fail "hold-module did not load Pellwick.dll within 20 s"
}
release_dll() {
  rm -f "$WORK/held"
  wait "$HOLDER" || fail "hold-module failed"
}

# Waits until COMMAND... succeeds, at most SECONDS; fails with MESSAGE otherwise.
wait_until() {
  local seconds=$1 message=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$message (after $seconds s)"
    sleep 0.1
  done
}

# Pellwick's icon is in FILE: each of the images of the build's Pellwick.ico as it is.
expect_icon() {
  perl -e '
    local $/;
    open my $f, "<:raw", $ARGV[0] or die; my $ico = <$f>;
    open my $g, "<:raw", $ARGV[1] or die; my $file = <$g>;
    my $count = unpack "v", substr $ico, 4, 2;
    for my $i (0 .. $count - 1) {
      my ($size, $offset) = unpack "V V", substr $ico, 6 + 16 * $i + 8, 8;
      exit 1 if index($file, substr $ico, $offset, $size) < 0;
    }' "$BUILD/module/Pellwick.ico" "$1" || fail "$(basename "$1") does not carry Pellwick's icon"
}

# The setup of VERSION on the screen, in the background (its pid in $SETUP_PID). page TEXT waits
# for its window to show TEXT and keeps what the window shows in $WORK/page; press ID clicks
# the button with that control ID in its window or its message box.
SETUP_PID=
start_setup() {
  SETUP_TITLE="Pellwick $1 Setup"
  wine "$(setup "$1")" &
  SETUP_PID=$!
}
page() {
  wine "$SETUP_WINDOW" wait "$SETUP_TITLE" "$1" | tr -d '\r' >"$WORK/page" ||
    fail "the setup did not show '$1'"
}
press() { wine "$SETUP_WINDOW" press "$SETUP_TITLE" "$1" || fail "the setup has no button $1 to press"; }
shows() { grep -qF -- "$1" "$WORK/page" || fail "the setup's page does not show '$1': $(cat "$WORK/page")"; }
setup_exits() {
  local status=0
  wait "$SETUP_PID" || status=$?
  [ "$status" = "$1" ] || fail "the setup exited with $status, not $1"
}
# NSIS's buttons and the abort question's Yes.
NEXT=1 CANCEL=2 YES=6

# The uninstaller has run to its end: its folder and its Add/Remove entry are gone.
uninstalled() { [ ! -e "$UNIX_FOLDER" ] && ! has_key "$1"; }

# The install on 64-bit Windows, as the header above says.
check_win64() {
  local wine64 arch
  wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
  [ -x "$wine64" ] || fail "no 64-bit Wine at $wine64 (Debian's wine64)"
  # Read as a 64-bit program reads it: under HKCR\CLSID the 64-bit view, the 32-bit one only
  # under WOW6432Node.
  REG=("$wine64" reg)
  arch=$("$wine64" cmd /c 'echo %PROCESSOR_ARCHITECTURE%' | tr -d '\r')
  [ "$arch" = AMD64 ] || fail "the registry is read by a $arch reg.exe, not a 64-bit one"
  arch=$(wine cmd /c 'echo %PROCESSOR_ARCHITECTURE% %PROCESSOR_ARCHITEW6432%' | tr -d '\r')
  [ "$arch" = "x86 AMD64" ] || fail "32-bit programs do not run through WoW64 ($arch)"

  FOLDER='C:\Program Files (x86)\Pellwick'
  UNIX_FOLDER=$WINEPREFIX/drive_c/Program\ Files\ \(x86\)/Pellwick
  local programs64=$WINEPREFIX/drive_c/Program\ Files
  local view32='HKLM\Software\WOW6432Node'
  local class32="$view32\\Classes\\CLSID\\$CLSID"
  local uninstall32="$view32\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pellwick"
  local before
  before=$(cd "$programs64" && find . | sort)

  install "$VERSION" 0
  step "files in $FOLDER, none in Program Files"
  for f in Pellwick.dll README.txt uninstall.exe; do
    [ -f "$UNIX_FOLDER/$f" ] || fail "$FOLDER\\$f is missing"
  done
  cmp "$BUILD/module/Pellwick.dll" "$UNIX_FOLDER/Pellwick.dll" || fail "the installed DLL is not the one built"
  [ "$(cd "$programs64" && find . | sort)" = "$before" ] || fail "the setup changed C:\\Program Files"

  step "the class in the 32-bit view only"
  local short
  short=$(winepath -s "$FOLDER\\Pellwick.dll" | tr -d '\r')
  [ "$short" != "$FOLDER\\Pellwick.dll" ] || fail "no short form of $FOLDER"
  expect_value "$class32" "" "HelloWorld Plugin"
  expect_value "$class32\\InprocServer32" "" "$short"
  expect_value "$class32\\ProgID" "" "Pellwick.HelloWorld"
  expect_key "$class32\\Implemented Categories\\$CATEGORY"
  expect_no_key "$CLASS_KEY"
  expect_no_key "HKLM\\Software\\Classes\\CLSID\\$CLSID"
  # ProgIDs are shared by both views.
  expect_value "$PROGID_KEY\\Clsid" "" "$CLSID"

  step "Add/Remove Programs in the 32-bit Uninstall key"
  while IFS='|' read -r name expected; do
    expect_value "$uninstall32" "$name" "$expected"
  done <<EOF2
DisplayName|Pellwick
DisplayVersion|$VERSION
InstallLocation|$FOLDER
DisplayIcon|$FOLDER\Pellwick.dll,0
UninstallString|"$FOLDER\\uninstall.exe"
QuietUninstallString|"$FOLDER\\uninstall.exe" /S
EOF2
  expect_no_key "$UNINSTALL_KEY"

  step "the 32-bit stand-in host"
  host installed
  [ "$(cat "$WORK/host-installed.status")" = 0 ] || fail "the stand-in host failed"
  grep -qF "in $short" "$WORK/host-installed.log" || fail "the host did not load $short"
  cmp "$GOLDEN" "$WORK/host-installed.post" || fail "the post differs from $GOLDEN"

  "${REG[@]}" add "$SETTINGS_KEY" /v Header /d "Discs for trade:" /f >/dev/null
  step "uninstall.exe /S"
  wine "$FOLDER\\uninstall.exe" /S || fail "the uninstaller did not start"
  # It runs on from a copy of itself and returns at once.
  wait_until 120 "the uninstaller did not remove $FOLDER and its Add/Remove entry" uninstalled "$uninstall32"
  expect_no_key "$class32"
  expect_no_key "$view32\\Classes\\Pellwick.HelloWorld"
  expect_no_key "$PROGID_KEY"
  expect_value "$SETTINGS_KEY" Header "Discs for trade:"
}

# CRC-32 of a file as four bytes in hex, least significant first (gzip's trailer holds it so).
crc32_le() { gzip -c <"$1" | tail -c 8 | head -c 4 | od -An -tx1 | tr -d ' \n'; }

# A signed release, made and installed, as the header above says.
check_signed_release() {
  local signing=$WORK/signing dist=$WORK/dist files=$WORK/released
  local real
  real=$(command -v osslsigncode) || fail "osslsigncode (Debian's osslsigncode) is missing"
  export PELLWICK_SIGN_PASSWORD="throwaway $RANDOM-$RANDOM"
  step "a throwaway certificate"
  "$ROOT/tests/installer/make-test-certificate.sh" "$signing"
  local ca=$signing/ca.pem
  # osslsigncode through a recorder of each command line and environment it gets.
  mkdir -p "$signing/bin"
  cat >"$signing/bin/osslsigncode" <<EOF2
#!/bin/sh
printf '%s\n' "\$*" >>"$signing/command-lines"
env >>"$signing/environments"
exec "$real" "\$@"
EOF2
  chmod +x "$signing/bin/osslsigncode"

  step "release.sh --sign"
  PATH=$signing/bin:$PATH "$ROOT/installer/release.sh" "$BUILD" "$dist" --sign "$signing/signer.pfx" \
    >"$WORK/release.log" 2>&1 || { cat "$WORK/release.log"; fail "the signed release failed"; }
  [ "$(grep -c ' -readpass ' "$signing/command-lines")" = 3 ] ||
    fail "not three signatures with the password read from a file: $(cat "$signing/command-lines")"
  ! grep -rqF "$PELLWICK_SIGN_PASSWORD" "$signing/command-lines" "$signing/environments" "$WORK/release.log" ||
    fail "the password is on a command line, in an environment or in the log"

  step "the released files"
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold the released files"
  mkdir -p "$files"
  (cd "$files" && unzip -q "$dist/Pellwick-$VERSION.zip" && unzip -q "$dist/Pellwick-$VERSION-debug.zip")
  local setup=Pellwick-$VERSION-setup.exe
  cmp "$files/$setup" "$dist/$setup" || fail "the zip's setup is not the released one"
  for f in "$files/Pellwick.dll" "$dist/$setup"; do
    osslsigncode verify -CAfile "$ca" -in "$f" >"$WORK/verify.log" 2>&1 ||
      { cat "$WORK/verify.log"; fail "$(basename "$f") does not verify"; }
    grep -q '^Message digest algorithm  : SHA256' "$WORK/verify.log" || fail "$(basename "$f") is not signed with SHA-256"
    # Without the test CA the chain ends nowhere: the verification above is a real one.
    ! osslsigncode verify -in "$f" >/dev/null 2>&1 || fail "$(basename "$f") verifies without its CA"
  done

  step "the debug file serves the signed DLL"
  local objdump addr2line
  objdump=$(sed -n 's/^PELLWICK_OBJDUMP:FILEPATH=//p' "$BUILD/CMakeCache.txt")
  addr2line=$(sed -n 's/^CMAKE_ADDR2LINE:FILEPATH=//p' "$BUILD/CMakeCache.txt")
  # The signature leaves every section as built, the debuglink among them.
  diff <("$objdump" -s "$BUILD/module/Pellwick.dll" | tail -n +3) <("$objdump" -s "$files/Pellwick.dll" | tail -n +3) \
    >/dev/null || fail "signing changed the DLL's sections"
  local link
  link=$("$objdump" -s -j .gnu_debuglink "$files/Pellwick.dll" | awk 'NR > 4 {print substr($0, length($1) + 3, 35)}' | tr -d ' \n')
  [ "${link: -8}" = "$(crc32_le "$files/Pellwick.dll.debug")" ] ||
    fail "the debuglink's CRC ${link: -8} is not that of Pellwick.dll.debug"
  bash "$ROOT/tests/module/check-debug-info.sh" "$objdump" "$addr2line" "$files/Pellwick.dll" "$ROOT"

  step "the signed setup installs a signed uninstaller"
  wine "$dist/$setup" /S || fail "the signed setup failed"
  cmp "$files/Pellwick.dll" "$UNIX_FOLDER/Pellwick.dll" || fail "the installed DLL is not the signed one"
  osslsigncode verify -CAfile "$ca" -in "$UNIX_FOLDER/uninstall.exe" >"$WORK/verify.log" 2>&1 ||
    { cat "$WORK/verify.log"; fail "the installed uninstall.exe does not verify"; }
  grep -q 'Text description: Pellwick .* Uninstaller' "$WORK/verify.log" || fail "uninstall.exe carries another signature"
  # And it still runs: _? keeps it in place and passes its exit code.
  local status=0
  wine "$FOLDER\\uninstall.exe" /S "_?=$(winepath -s "$FOLDER" | tr -d '\r')" || status=$?
  [ "$status" = 0 ] || fail "the signed uninstaller exited with $status"
  expect_no_key "$CLASS_KEY"
}

case "$CHECK" in
install)
  step "a copy registered by hand under another name"
  mkdir -p "$WINEPREFIX/drive_c/Hand"
  cp "$BUILD/module/Pellwick.dll" "$WINEPREFIX/drive_c/Hand/PellwickOld.dll"
  wine regsvr32 /s 'C:\Hand\PellwickOld.dll' || fail "regsvr32 of the copy by hand failed"
  expect_key 'HKCR\PellwickOld.HelloWorld'

  install "$VERSION" 0
  # Unregistered by its own DllUnregisterServer: its ProgID went with it.
  expect_no_key 'HKCR\PellwickOld.HelloWorld'

  step "files"
  for f in Pellwick.dll README.txt uninstall.exe; do
    [ -f "$UNIX_FOLDER/$f" ] || fail "$FOLDER\\$f is missing"
  done
  cmp "$BUILD/module/Pellwick.dll" "$UNIX_FOLDER/Pellwick.dll" || fail "the installed DLL is not the one built"

  step "class, ProgID and category"
  expect_value "$CLASS_KEY" "" "HelloWorld Plugin"
  # The DLL registers the short form of a path with a blank.
  short=$(winepath -s "$FOLDER\\Pellwick.dll" | tr -d '\r')
  [ "$short" != "$FOLDER\\Pellwick.dll" ] || fail "no short form of $FOLDER"
  expect_value "$CLASS_KEY\\InprocServer32" "" "$short"
  expect_value "$CLASS_KEY\\ProgID" "" "Pellwick.HelloWorld"
  expect_value "$PROGID_KEY" "" "HelloWorld Plugin"
  expect_value "$PROGID_KEY\\Clsid" "" "$CLSID"
  expect_key "$CLASS_KEY\\Implemented Categories\\$CATEGORY"
  expect_value "HKCR\\Component Categories\\$CATEGORY" 800 "Quorbeck Software's Kelvadon Plugins"

  step "Add/Remove Programs"
  while IFS='|' read -r name expected; do
    expect_value "$UNINSTALL_KEY" "$name" "$expected"
  done <<EOF
DisplayName|Pellwick
DisplayVersion|$VERSION
Publisher|$PELLWICK_PUBLISHER
InstallLocation|$FOLDER
DisplayIcon|$FOLDER\Pellwick.dll,0
UninstallString|"$FOLDER\\uninstall.exe"
QuietUninstallString|"$FOLDER\\uninstall.exe" /S
NoModify|0x1
NoRepair|0x1
EOF
  # In kilobytes: what the folder holds.
  kb=$(($(cat "$UNIX_FOLDER"/* | wc -c) / 1024))
  size=$(value "$UNINSTALL_KEY" EstimatedSize)
  [ $((size)) -ge $((kb - 1)) ] && [ $((size)) -le $((kb + 1)) ] || fail "EstimatedSize $size, the folder holds $kb KB"

  step "Pellwick's icon"
  for f in "$UNIX_FOLDER/Pellwick.dll" "$UNIX_FOLDER/uninstall.exe" "$(setup "$VERSION")"; do
    expect_icon "$f"
  done

  step "the stand-in host"
  host installed
  [ "$(cat "$WORK/host-installed.status")" = 0 ] || fail "the stand-in host failed"
  grep -qF "in $short" "$WORK/host-installed.log" || fail "the host did not load $short"
  cmp "$GOLDEN" "$WORK/host-installed.post" || fail "the post differs from $GOLDEN"
  ;;

upgrade_and_refusals)
  install "$VERSION" 0
  install "$HIGHER" 0
  expect_value "$UNINSTALL_KEY" DisplayVersion "$HIGHER"
  grep -q "^Pellwick $HIGHER" "$UNIX_FOLDER/README.txt" || fail "README.txt was not replaced"
  expect_value "$CLASS_KEY\\InprocServer32" "" "$(winepath -s "$FOLDER\\Pellwick.dll" | tr -d '\r')"

  before=$(state)
  install "$VERSION" 3
  [ "$(state)" = "$before" ] || fail "the refused downgrade changed the installation"

  hold_dll
  install "$HIGHER" 4
  [ "$(state)" = "$before" ] || fail "the setup refused while the DLL was in use, but changed the installation"
  # _? runs the uninstaller where it is and passes its exit code (Wine wants the short folder).
  step "uninstall.exe /S while the DLL is in use, expecting exit code 4"
  status=0
  wine "$FOLDER\\uninstall.exe" /S "_?=$(winepath -s "$FOLDER" | tr -d '\r')" || status=$?
  [ "$status" = 4 ] || fail "the uninstaller exited with $status, not 4"
  [ "$(state)" = "$before" ] || fail "the uninstaller refused while the DLL was in use, but changed the installation"
  release_dll

  # Once the DLL is free the same setup goes ahead.
  install "$HIGHER" 0
  ;;

uninstall)
  install "$VERSION" 0
  wine reg add "$SETTINGS_KEY" /v Header /d "Discs for trade:" /f >/dev/null
  step "uninstall.exe /S"
  wine "$FOLDER\\uninstall.exe" /S || fail "the uninstaller did not start"
  # It runs on from a copy of itself and returns at once: wait for its last step (the folder
  # goes, then the Add/Remove entry). On a loaded machine that takes far longer than the few
  # seconds it takes alone, hence the generous bound.
  folder_gone() { [ ! -e "$UNIX_FOLDER" ]; }
  bound=120
  for _ in $(seq $((bound * 10))); do
    folder_gone && break
    sleep 0.1
  done
  folder_gone || fail "$FOLDER is still there $bound s after the uninstaller started, holding: $(ls -A "$UNIX_FOLDER" | tr "\n" " ")(processes: $(ps -eo args | grep -i "[.]exe" | tr "\n" ";"))"
  for _ in $(seq 100); do
    has_key "$UNINSTALL_KEY" || break
    sleep 0.1
  done
  expect_no_key "$UNINSTALL_KEY"
  expect_no_key "$CLASS_KEY"
  expect_no_key "$PROGID_KEY"
  expect_value "$SETTINGS_KEY" Header "Discs for trade:"
  expect_value "HKCR\\Component Categories\\$CATEGORY" 800 "Quorbeck Software's Kelvadon Plugins"

  step "the stand-in host"
  host removed
  [ "$(cat "$WORK/host-removed.status")" = 1 ] || fail "the stand-in host did not fail without Pellwick"
  grep -qF "Plug-ins in the category \"Quorbeck Software's Kelvadon Plugins\": 0" "$WORK/host-removed.log" ||
    fail "the stand-in host found a plug-in"
  ;;

upgrade_page)
  install "$VERSION" 0
  before=$(state)

  step "setup $VERSION over $VERSION: the repair page; Cancel"
  start_setup "$VERSION"
  page "is installed"
  shows "Pellwick $VERSION is installed in $FOLDER."
  shows "This setup repairs it: it installs Pellwick $VERSION again"
  press "$CANCEL"
  press "$YES"
  setup_exits 1
  [ "$(state)" = "$before" ] || fail "the cancelled repair changed the installation"

  step "setup $HIGHER over $VERSION: the upgrade page; Cancel"
  start_setup "$HIGHER"
  page "is installed"
  shows "Pellwick $VERSION is installed in $FOLDER."
  shows "This setup replaces it with Pellwick $HIGHER in the same folder."
  press "$CANCEL"
  press "$YES"
  setup_exits 1
  [ "$(state)" = "$before" ] || fail "the cancelled upgrade changed the installation"

  step "setup $HIGHER over $VERSION: Next upgrades"
  start_setup "$HIGHER"
  page "is installed"
  press "$NEXT"
  page "Completed"
  # The details (list 1016): each line once, no doubled blank, the registration as it ran.
  grep '^1016 ' "$WORK/page" | cut -d' ' -f2- >"$WORK/details"
  [ -s "$WORK/details" ] || fail "no install details: $(cat "$WORK/page")"
  ! grep -F '  ' "$WORK/details" || fail "doubled blanks in the install details"
  [ -z "$(sort "$WORK/details" | uniq -d)" ] || fail "repeated lines in the install details: $(sort "$WORK/details" | uniq -d)"
  grep -qxF "Execute: \"C:\\windows\\system32\\regsvr32.exe\" /s \"$FOLDER\\Pellwick.dll\"" "$WORK/details" ||
    fail "the install details do not show the registration: $(cat "$WORK/details")"
  press "$NEXT"
  page "Finish"
  press "$NEXT"
  setup_exits 0
  expect_value "$UNINSTALL_KEY" DisplayVersion "$HIGHER"
  grep -q "^Pellwick $HIGHER" "$UNIX_FOLDER/README.txt" || fail "README.txt was not replaced"
  expect_value "$CLASS_KEY\\InprocServer32" "" "$(winepath -s "$FOLDER\\Pellwick.dll" | tr -d '\r')"
  ;;

failed_registration)
  echo "not a DLL" >"$WORK/broken.dll"
  step "setup with a DLL that does not load"
  exe=$(PELLWICK_SETUP_DLL=$WORK/broken.dll "$ROOT/installer/make-setup.sh" "$BUILD" "$WORK/broken" "$VERSION")
  status=0
  wine "$exe" /S || status=$?
  [ "$status" = 5 ] || fail "setup exited with $status, not 5"
  expect_no_key "$CLASS_KEY"
  ;;

win64) check_win64 ;;
signed_release) check_signed_release ;;
*)
  fail "unknown check"
  ;;
esac
echo "ok ($CHECK)"
