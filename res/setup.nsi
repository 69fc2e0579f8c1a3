; The per-user setup of a launcher release. scripts/release/make-setup.py writes the
; defines (setup-defines.nsh) and runs makensis on this file.
Unicode true
Target amd64-unicode
!include "${DEFINES}"

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

; Payload file times would make every build differ.
SetDateSave off
SetCompressor /SOLID lzma
RequestExecutionLevel user
Name "${APP_NAME}"
OutFile "${OUTFILE}"
BrandingText "${APP_NAME} ${VERSION}"
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
; An earlier install is found where it went.
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
!ifdef SIGN_COMMAND
  !finalize '${SIGN_COMMAND}' = 0
  !uninstfinalize '${SIGN_COMMAND}' = 0
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
; "Run <name>", checked; the language files give its text.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartApplication
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first is the one for every UI language not listed.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

; Exit codes beside NSIS's own (1 cancelled, 2 aborted).
!define EXIT_NOT_WRITABLE 3
!define EXIT_RUNNING 4
!define EXIT_OLD_INSTALL 5
!define EXIT_CONFIG 6

LangString NotWritable ${LANG_ENGLISH} "Cannot write to $INSTDIR. Choose a folder you can write to."
LangString NotWritable ${LANG_SIMPCHINESE} "无法写入 $INSTDIR，请选择可以写入的文件夹。"
LangString Running ${LANG_ENGLISH} "${APP_NAME} is running. Close it, then run this program again."
LangString Running ${LANG_SIMPCHINESE} "${APP_NAME} 正在运行，请关闭后重新运行本程序。"
LangString OldInstall ${LANG_ENGLISH} "The earlier install in $OldDir could not be removed."
LangString OldInstall ${LANG_SIMPCHINESE} "无法卸载 $OldDir 中的旧版本。"
LangString ConfigMissing ${LANG_ENGLISH} "Cannot read the configuration file $ConfigFile."
LangString ConfigMissing ${LANG_SIMPCHINESE} "无法读取配置文件 $ConfigFile。"
LangString DesktopShortcut ${LANG_ENGLISH} "Desktop shortcut"
LangString DesktopShortcut ${LANG_SIMPCHINESE} "桌面快捷方式"

Var OldDir
Var ConfigFile
Var RunAfterSilent

!macro Fail code text
  MessageBox MB_OK|MB_ICONSTOP "${text}" /SD IDOK
  SetErrorLevel ${code}
  Quit
!macroend

!macro FailWhenRunning
  ClearErrors
  FileOpen $0 "$INSTDIR\${EXE}" a
  ${If} ${Errors}
    !insertmacro Fail ${EXIT_RUNNING} "$(Running)"
  ${EndIf}
  FileClose $0
!macroend

; A folder the uninstaller may empty: not blank, not a drive's root.
!macro RequireInstallFolder
  StrLen $0 "$INSTDIR"
  ${If} $0 < 4
    SetErrorLevel 2
    Quit
  ${EndIf}
!macroend

; $R0 in: a folder; out: its volume serial and file index, or "" when it
; cannot be opened. An 8.3 name, a junction or a subst drive give the same as
; the folder's own path.
Function FolderIdentity
  System::Call 'kernel32::CreateFileW(w R0, i 0, i 7, p 0, i 3, i 0x02000000, p 0) p .R1'
  StrCpy $R0 ""
  ${If} $R1 != -1
    System::Call '*(&i52) p .R2'
    System::Call 'kernel32::GetFileInformationByHandle(p R1, p R2) i .R3'
    ${If} $R3 != 0
      ; BY_HANDLE_FILE_INFORMATION: dwVolumeSerialNumber, nFileIndexHigh, nFileIndexLow.
      System::Call '*$R2(i, i, i, i, i, i, i, i .R4, i, i, i, i .R5, i .R6)'
      StrCpy $R0 "$R4:$R5:$R6"
    ${EndIf}
    System::Free $R2
    System::Call 'kernel32::CloseHandle(p R1)'
  ${EndIf}
FunctionEnd

; $0: 1 when $OldDir is $INSTDIR, however either is spelled. Taking one for
; another would have the old uninstaller empty the folder being upgraded.
Function OldDirIsInstallDir
  StrCpy $0 1
  ${If} $OldDir == $INSTDIR
    Return
  ${EndIf}
  StrCpy $R0 $OldDir
  Call FolderIdentity
  StrCpy $R7 $R0
  StrCpy $R0 $INSTDIR
  Call FolderIdentity
  ${If} $R0 == ""
  ${OrIf} $R0 != $R7
    StrCpy $0 0
  ${EndIf}
FunctionEnd

; In the install folder, as the user who runs the setup: it asks for no
; elevation, so the application gets none either.
Function StartApplication
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\${EXE}"'
FunctionEnd

Section "${APP_NAME}" SecMain
  SectionIn RO
  ; Nothing else is written before this folder has taken a file.
  ClearErrors
  CreateDirectory "$INSTDIR"
  FileOpen $0 "$INSTDIR\.setup-write-probe" w
  ${If} ${Errors}
    RMDir "$INSTDIR"
    !insertmacro Fail ${EXIT_NOT_WRITABLE} "$(NotWritable)"
  ${EndIf}
  FileClose $0
  Delete "$INSTDIR\.setup-write-probe"

  ; A running launcher's exe cannot be opened for writing (a rename alone
  ; would pass); until the new one is in place the old one stays at hand.
  ${If} ${FileExists} "$INSTDIR\${EXE}"
    !insertmacro FailWhenRunning
    Delete "$INSTDIR\${EXE}.replaced"
    ClearErrors
    Rename "$INSTDIR\${EXE}" "$INSTDIR\${EXE}.replaced"
    ${If} ${Errors}
      !insertmacro Fail ${EXIT_RUNNING} "$(Running)"
    ${EndIf}
  ${EndIf}

  ; Installed elsewhere before: that install goes first.
  ReadRegStr $OldDir HKCU "${UNINST_KEY}" "InstallLocation"
  Call OldDirIsInstallDir
  ${If} $OldDir != ""
  ${AndIf} $0 == 0
  ${AndIf} ${FileExists} "$OldDir\Uninstall.exe"
    ClearErrors
    ExecWait '"$OldDir\Uninstall.exe" /S _?=$OldDir' $0
    ${If} ${Errors}
    ${OrIf} $0 != 0
      Rename "$INSTDIR\${EXE}.replaced" "$INSTDIR\${EXE}"
      !insertmacro Fail ${EXIT_OLD_INSTALL} "$(OldInstall)"
    ${EndIf}
    Delete "$OldDir\Uninstall.exe"
    RMDir "$OldDir"
  ${EndIf}

  ; The new sources beside the old, then swapped: nothing the new version
  ; dropped lingers, and the launcher never sees half of each.
  RMDir /r "$INSTDIR\apps\${APP_ID}.new"
  SetOutPath "$INSTDIR\apps\${APP_ID}.new"
  File /r "${STAGE}/apps/${APP_ID}/*"
  ; The current folder cannot be renamed.
  SetOutPath "$INSTDIR"
  RMDir /r "$INSTDIR\apps\${APP_ID}.old"
  ${If} ${FileExists} "$INSTDIR\apps\${APP_ID}\*"
    ClearErrors
    Rename "$INSTDIR\apps\${APP_ID}" "$INSTDIR\apps\${APP_ID}.old"
    ${If} ${Errors}
      RMDir /r "$INSTDIR\apps\${APP_ID}.new"
      Rename "$INSTDIR\${EXE}.replaced" "$INSTDIR\${EXE}"
      !insertmacro Fail ${EXIT_RUNNING} "$(Running)"
    ${EndIf}
  ${EndIf}
  ClearErrors
  Rename "$INSTDIR\apps\${APP_ID}.new" "$INSTDIR\apps\${APP_ID}"
  ${If} ${Errors}
    Rename "$INSTDIR\apps\${APP_ID}.old" "$INSTDIR\apps\${APP_ID}"
    RMDir /r "$INSTDIR\apps\${APP_ID}.new"
    Rename "$INSTDIR\${EXE}.replaced" "$INSTDIR\${EXE}"
    !insertmacro Fail ${EXIT_RUNNING} "$(Running)"
  ${EndIf}
  RMDir /r "$INSTDIR\apps\${APP_ID}.old"

  File "${STAGE}/${EXE}"
  Delete "$INSTDIR\${EXE}.replaced"
  RMDir /r "$INSTDIR\bundle"
  !if ${HAS_BUNDLE} == 1
    SetOutPath "$INSTDIR\bundle"
    File /r "${STAGE}/bundle/*"
    SetOutPath "$INSTDIR"
  !endif
  ${If} $ConfigFile != ""
    System::Call 'kernel32::CopyFileW(w "$ConfigFile", w "$INSTDIR\kestrova.config.toml", i 0) i .r0'
    ${If} $0 == 0
      !insertmacro Fail ${EXIT_CONFIG} "$(ConfigMissing)"
    ${EndIf}
  ${EndIf}
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The shortcut starts in the install folder (the current output path).
  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Section /o "$(DesktopShortcut)" SecDesktop
  SetOutPath "$INSTDIR"
  CreateShortcut "$DESKTOP\${APP_NAME}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
SectionEnd

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DESKTOP" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecDesktop}
  ${EndIf}
  ; The finish page's "Run" for a silent install, which shows no pages.
  ClearErrors
  ${GetOptions} $R0 "/RUN" $R1
  ${IfNot} ${Errors}
    StrCpy $RunAfterSilent 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/CONFIG=" $ConfigFile
  ${If} ${Errors}
    StrCpy $ConfigFile ""
    ; A switch quoted whole ("/CONFIG=C:\a b.toml") is not read as one: it
    ; fails rather than install without the file asked for.
    StrLen $R3 $R0
    StrCpy $R4 0
    ${DoWhile} $R4 < $R3
      StrCpy $R2 $R0 9 $R4
      ${If} $R2 == '"/CONFIG='
        StrCpy $ConfigFile $R0 "" $R4
        !insertmacro Fail ${EXIT_CONFIG} "$(ConfigMissing)"
      ${EndIf}
      IntOp $R4 $R4 + 1
    ${Loop}
  ${ElseIfNot} ${FileExists} "$ConfigFile"
    !insertmacro Fail ${EXIT_CONFIG} "$(ConfigMissing)"
  ${EndIf}
FunctionEnd

Function .onInstSuccess
  ${If} ${Silent}
  ${AndIf} $RunAfterSilent == 1
    Call StartApplication
  ${EndIf}
FunctionEnd

; $R1: the UTF-8 text of the file $R0 (up to 4 KiB), or "".
Function un.ReadUtf8
  StrCpy $R1 ""
  ClearErrors
  FileOpen $R2 "$R0" r
  ${If} ${Errors}
    Return
  ${EndIf}
  FileSeek $R2 0 END $R3
  FileSeek $R2 0 SET
  ${If} $R3 > 0
  ${AndIf} $R3 < 4096
    System::Alloc $R3
    Pop $R4
    System::Call 'kernel32::ReadFile(p R2, p R4, i R3, *i .R5, p 0) i .R6'
    System::Call 'kernel32::MultiByteToWideChar(i 65001, i 0, p R4, i R5, w .R1, i ${NSIS_MAX_STRLEN}) i .R6'
    StrCpy $R1 $R1 $R6
    System::Free $R4
  ${EndIf}
  FileClose $R2
FunctionEnd

; The launcher's data folder under LOCALAPPDATA for this install, if it made one.
Function un.RemoveFallbackData
  FindFirst $R8 $R9 "$LOCALAPPDATA\Kestrova\${APP_ID}-*"
  ${DoWhile} $R9 != ""
    StrCpy $R0 "$LOCALAPPDATA\Kestrova\$R9\install.path"
    Call un.ReadUtf8
    ${If} $R1 == $INSTDIR
      RMDir /r "$LOCALAPPDATA\Kestrova\$R9"
    ${EndIf}
    FindNext $R8 $R9
  ${Loop}
  FindClose $R8
  RMDir "$LOCALAPPDATA\Kestrova"
FunctionEnd

Section "Uninstall"
  !insertmacro RequireInstallFolder
  ${If} ${FileExists} "$INSTDIR\${EXE}"
    !insertmacro FailWhenRunning
  ${EndIf}
  Delete "$INSTDIR\${EXE}"
  RMDir /r "$INSTDIR\apps\${APP_ID}"
  RMDir "$INSTDIR\apps"
  RMDir /r "$INSTDIR\bundle"
  Delete "$INSTDIR\kestrova.config.toml"
  ; The venv can be rebuilt; kestrova-shared serves other installs and stays.
  RMDir /r "$INSTDIR\.kestrova\${APP_ID}"
  RMDir "$INSTDIR\.kestrova"
  Call un.RemoveFallbackData
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  Delete "$DESKTOP\${APP_NAME}.lnk"
  DeleteRegKey HKCU "${UNINST_KEY}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
