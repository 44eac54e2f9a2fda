; Pellwick's setup: installs Pellwick.dll and README.txt into Program Files\Pellwick (the 32-bit
; Program Files on 64-bit Windows), registers the DLL through its own DllRegisterServer with the
; 32-bit regsvr32, and writes an uninstaller with its Add/Remove Programs entry. /S runs it
; silently; the uninstaller takes /S as well.
;
; Built by installer/make-setup.sh, which passes:
;   VERSION    the version, as set in CMakeLists.txt (major.minor.patch)
;   PUBLISHER  the publisher, COPYRIGHT the copyright line of the version resources
;   STAGE      the folder holding Pellwick.dll and README.txt
;   ICON       the build's Pellwick.ico (drawn in module/PellwickIcon.txt), for setup and uninstaller
;   OUTFILE    the setup program to write
;   SIGN       (a signed release only) installer/sign.sh, which signs a program in place
;
; Exit codes (of setup and uninstaller alike): 0 done, 1 cancelled by the user, 2 aborted,
; 3 a newer Pellwick is installed, 4 Pellwick.dll is in use, 5 regsvr32 failed,
; 6 no administrator rights.

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!ifndef VERSION | PUBLISHER | COPYRIGHT | STAGE | OUTFILE | ICON
  !error "Build with installer/make-setup.sh (VERSION, PUBLISHER, COPYRIGHT, STAGE, OUTFILE and ICON)"
!endif

!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include MUI2.nsh
!include nsDialogs.nsh

!define CLSID "{1FFB8E4F-A941-4008-826D-A6932019D9E6}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellwick"

!define EXIT_NEWER_INSTALLED 3
!define EXIT_IN_USE 4
!define EXIT_REGSVR32_FAILED 5
!define EXIT_NOT_ADMIN 6

Name "Pellwick ${VERSION}"
OutFile "${OUTFILE}"
; The uninstaller is signed before it is packed into the setup (the setup writes it out as it
; is), the setup once it is written. A failed signature fails the build.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1" "Pellwick ${VERSION} Uninstaller"' = 0
  !finalize '"${SIGN}" "%1" "Pellwick ${VERSION} Setup"' = 0
!endif
InstallDir "$PROGRAMFILES32\Pellwick"
; An installed Pellwick is upgraded where it is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show
BrandingText "Pellwick ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Pellwick"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Pellwick ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

Var Upgrade ; the version found installed, or empty

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; Over an install the first page says what is there and what replaces it; on a new install the
; folder is chosen.
Page custom UpgradePage
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipDirectoryOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
; What was done stays readable until the user goes on.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Setup and uninstaller each need their own copy of a function ("un." for the uninstaller).
!macro PELLWICK_FUNCTIONS un

; Registration writes HKEY_CLASSES_ROOT, which takes an administrator.
Function ${un}RequireAdmin
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_OK|MB_ICONSTOP "Pellwick can only be installed or removed with administrator rights." /SD IDOK
    SetErrorLevel ${EXIT_NOT_ADMIN}
    Quit
  ${EndIf}
FunctionEnd

; The 32-bit regsvr32 into $R9: Pellwick.dll is a 32-bit DLL.
Function ${un}FindRegSvr32
  ${If} ${RunningX64}
    StrCpy $R9 "$WINDIR\SysWOW64\regsvr32.exe"
  ${Else}
    StrCpy $R9 "$SYSDIR\regsvr32.exe"
  ${EndIf}
FunctionEnd

; Refuses (exit code 4) while the DLL on the stack is loaded by a process: Windows denies write
; access to a loaded module, so it could be neither replaced nor removed.
Function ${un}RefuseWhileInUse
  Exch $0
  Push $1
  IfFileExists $0 0 done
  retry:
    ClearErrors
    FileOpen $1 $0 a
    IfErrors 0 free
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$0 is in use by a program.$\r$\n$\r$\nPlease close Kelvadon and retry." /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${EXIT_IN_USE}
    Quit
  free:
    FileClose $1
  done:
  Pop $1
  Pop $0
FunctionEnd

; The DLL that Pellwick's class is registered with ($R8, as registered) and its short form for
; comparisons ($R7); both empty when none is registered or its file is gone. regsvr32 gets the
; path as registered: the DLL forms its ProgID from its file name, which the short form changes.
Function ${un}FindRegisteredDll
  ReadRegStr $R8 HKCR "CLSID\${CLSID}\InprocServer32" ""
  StrCpy $R7 ""
  ${If} $R8 != ""
  ${AndIf} ${FileExists} $R8
    GetFullPathName /SHORT $R7 $R8
  ${Else}
    StrCpy $R8 ""
  ${EndIf}
FunctionEnd

; Runs the 32-bit regsvr32 with the options and DLL on the stack (options on top); exit code 5
; when it fails. The details show the command once, as ExecWait prints it.
Function ${un}RegSvr32
  Exch $0 ; options
  Exch
  Exch $1 ; DLL
  Push $2
  Push $3
  Call ${un}FindRegSvr32
  StrCpy $3 "/s"
  ${If} $0 != ""
    StrCpy $3 "/s $0"
  ${EndIf}
  ClearErrors
  ExecWait '"$R9" $3 "$1"' $2
  ${If} ${Errors}
  ${OrIf} $2 != 0
    ${If} $0 == ""
      StrCpy $0 "registered"
    ${Else}
      StrCpy $0 "unregistered"
    ${EndIf}
    MessageBox MB_OK|MB_ICONSTOP "$1 could not be $0: regsvr32 failed (exit code $2).$\r$\n$\r$\nKelvadon will not find Pellwick. Run this program again as administrator, or see README.txt." /SD IDOK
    SetErrorLevel ${EXIT_REGSVR32_FAILED}
    Quit
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

!macroend
!insertmacro PELLWICK_FUNCTIONS ""
!insertmacro PELLWICK_FUNCTIONS "un."

Function .onInit
  Call RequireAdmin
  ReadRegStr $Upgrade HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $Upgrade != ""
    ${VersionCompare} $Upgrade "${VERSION}" $0
    ${If} $0 == 1
      MessageBox MB_OK|MB_ICONSTOP "Pellwick $Upgrade is installed, which is newer than this setup (${VERSION}).$\r$\n$\r$\nTo go back to ${VERSION}, uninstall Pellwick first." /SD IDOK
      SetErrorLevel ${EXIT_NEWER_INSTALLED}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; Names the installed version and the one that replaces it (or that the same is repaired); Next
; goes on, Cancel leaves the install as it is.
Function UpgradePage
  ${If} $Upgrade == ""
    Abort
  ${EndIf}
  ${If} $Upgrade == "${VERSION}"
    !insertmacro MUI_HEADER_TEXT "Repairing Pellwick" "Pellwick ${VERSION} is installed: this setup repairs it."
    StrCpy $0 "Pellwick ${VERSION} is installed in $INSTDIR.$\r$\n$\r$\nThis setup repairs it: it installs Pellwick ${VERSION} again in the same folder and registers it anew."
  ${Else}
    !insertmacro MUI_HEADER_TEXT "Updating Pellwick" "Pellwick $Upgrade is installed: this setup replaces it with Pellwick ${VERSION}."
    StrCpy $0 "Pellwick $Upgrade is installed in $INSTDIR.$\r$\n$\r$\nThis setup replaces it with Pellwick ${VERSION} in the same folder."
  ${EndIf}
  nsDialogs::Create 1018
  Pop $1
  ${If} $1 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 100% "$0 Your post header and footer stay.$\r$\n$\r$\nClose Kelvadon, then click Next to go on, or Cancel to leave Pellwick $Upgrade as it is."
  Pop $1
  nsDialogs::Show
FunctionEnd

Function SkipDirectoryOnUpgrade
  ${If} $Upgrade != ""
    Abort
  ${EndIf}
FunctionEnd

Section "Pellwick"
  ; Nothing is changed until both the copy to be replaced and a copy registered elsewhere (by
  ; hand, with regsvr32) are free.
  Push "$INSTDIR\Pellwick.dll"
  Call RefuseWhileInUse
  Call FindRegisteredDll
  ${If} $R8 != ""
    Push $R8
    Call RefuseWhileInUse
    ; The registered copy takes its own keys away, whichever version it is.
    Push $R8
    Push "/u"
    Call RegSvr32
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${STAGE}\Pellwick.dll"
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Pellwick"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Pellwick.dll,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; The DLL registers itself: class, ProgID and Kelvadon's plug-in category.
  Push "$INSTDIR\Pellwick.dll"
  Push ""
  Call RegSvr32
SectionEnd

Function un.onInit
  Call un.RequireAdmin
FunctionEnd

; The user's header and footer (HKEY_CURRENT_USER) and Kelvadon's plug-in category stay.
Section "Uninstall"
  Push "$INSTDIR\Pellwick.dll"
  Call un.RefuseWhileInUse
  ; Only this copy's registration goes; a copy registered elsewhere since is left as it is.
  Call un.FindRegisteredDll
  ${If} ${FileExists} "$INSTDIR\Pellwick.dll"
    GetFullPathName /SHORT $0 "$INSTDIR\Pellwick.dll"
    ${If} $R7 == $0
      Push "$INSTDIR\Pellwick.dll"
      Push "/u"
      Call un.RegSvr32
    ${EndIf}
  ${EndIf}

  Delete "$INSTDIR\Pellwick.dll"
  Delete "$INSTDIR\README.txt"
  ; This is the uninstaller's copy in TEMP. The uninstall.exe that started it exits right after,
  ; but may not have yet: a running program's file cannot be deleted, and the folder would stay.
  StrCpy $1 0
  ${Do}
    Delete "$INSTDIR\uninstall.exe"
    ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
    ${OrIf} $1 >= 100
      ${ExitDo}
    ${EndIf}
    IntOp $1 $1 + 1
    Sleep 100
  ${Loop}
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
