; The per-user installer of the Windows program: korvel.exe in the user's own programs folder
; (no administrator; KV.ini next to the program stays writable), a Start menu entry, and an
; uninstaller listed in "Apps and features" that removes the start-with-Windows value and the
; program's files, and asks before it deletes the settings file KV.ini.
;   makensis -DEXE=path\to\korvel.exe -DOUTFILE=korvel-setup.exe [-DVERSION=x.y.z.w] korvel.nsi
Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma

!ifndef EXE
  !error "EXE: the path of korvel.exe"
!endif
!ifndef OUTFILE
  !define OUTFILE "korvel-setup.exe"
!endif
!ifndef VERSION
  !define VERSION "3.5.1.0"
!endif

!define PRODUCT "Korvel"
!define PUBLISHER "Korvel Devices"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvel"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Korvel"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; A running program holds its file: the single-instance mutex "Korvel" says whether one runs.
!macro WaitForProgramEnd UN
Function ${UN}WaitForProgramEnd
  retry:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Korvel") p .r0'
    IntPtrCmp $0 0 free
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Программа Korvel запущена. Закройте её и нажмите $\"Повтор$\"." /SD IDCANCEL IDRETRY retry
    Abort
  free:
FunctionEnd
!macroend
!insertmacro WaitForProgramEnd ""
!insertmacro WaitForProgramEnd "un."

Function .onInit
  SetShellVarContext current
  Call WaitForProgramEnd
FunctionEnd

Section "Korvel"
  SetOutPath "$INSTDIR"
  File "/oname=korvel.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Korvel.lnk" "$INSTDIR\korvel.exe" "" "$INSTDIR\korvel.exe" 0

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\korvel.exe,0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetShellVarContext current
  Call un.WaitForProgramEnd
FunctionEnd

Section "Uninstall"
  ; The start-with-Windows value is named after the program's full path.
  DeleteRegValue HKCU "${RUN_KEY}" "$INSTDIR\korvel.exe"
  Delete "$INSTDIR\korvel.exe"
  Delete "$SMPROGRAMS\Korvel.lnk"
  ; The settings are the user's: they go only when the user says so (never in a silent run).
  IfFileExists "$INSTDIR\KV.ini" 0 settings_done
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Удалить файл настроек KV.ini?" /SD IDNO IDNO settings_done
    Delete "$INSTDIR\KV.ini"
  settings_done:
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
