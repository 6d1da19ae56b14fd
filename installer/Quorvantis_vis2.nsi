; The installer of the plug-in: finds the player's folder, puts the plug-in where the player
; looks for visualization plug-ins, optionally makes it the player's chosen one, and writes an
; uninstaller that takes all of that back. Built by CMake (installer/CMakeLists.txt), which
; passes every fact of the build with -D; read as UTF-8 (makensis -INPUTCHARSET UTF8).
;
; Exit codes, of the installer and of the uninstaller:
;   0  done
;   1  cancelled by the user (NSIS's own)
;   2  stopped by NSIS itself (its own)
;   3  the plug-in file is in use or read-only: it was left as it was, nothing else changed
;   4  the plug-in file could not be written for another reason: nothing changed
;   5  Winamp.exe was running: the plug-in is installed (uninstaller: removed), the player's
;      settings were left alone, since the player rewrites them when it exits
;   6  the plug-in is installed (removed), but winamp.ini could not be written
;   7  the plug-in is installed, but its uninstaller or uninstall entry could not be written
; The uninstaller started from its entry runs on as a copy of itself, so its code reaches only
; a caller that starts it with _?=FOLDER.

Unicode true
ManifestDPIAware true
; The player's folder is usually under Program Files, shared by every user of the machine.
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; A file that cannot be written stops the installation instead of being skipped.
AllowSkipFiles off

!macro Require NAME
    !ifndef ${NAME}
        !error "makensis -D${NAME}=... is required (CMake passes it)"
    !endif
!macroend
!insertmacro Require PRODUCT      ; the project's name: Quorvantis_vis2
!insertmacro Require VERSION      ; project(VERSION)
!insertmacro Require VERSION4     ; the same in four parts, for the version block
!insertmacro Require PLUGIN_DLL   ; the built plug-in
!insertmacro Require PLUGIN_FILE  ; its name in the player's folder: vis_quorvantis2.dll
!insertmacro Require INI_HELPER   ; ini_helper.dll
!insertmacro Require ICON         ; the plug-in's icon
!insertmacro Require OUTFILE

!define PUBLISHER "Quorvantis"
!define UNINSTALLER "${PRODUCT}-uninstall.exe" ; beside the plug-in
; Extracted beside the plug-in, then renamed over it: the player never finds half a file, and
; the name matches no vis_*.dll search.
!define PLUGIN_TEMP "${PRODUCT}-setup.tmp"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; Where Winamp's own installer records its folder.
!define WINAMP_KEY "Software\Winamp"
!define WINAMP_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp"
!define WINAMP_SECTION "Winamp" ; of winamp.ini

!define EXIT_PLUGIN_IN_USE 3
!define EXIT_PLUGIN_NOT_WRITTEN 4
!define EXIT_PLAYER_RUNNING 5
!define EXIT_SETTINGS_NOT_WRITTEN 6
!define EXIT_NOT_REGISTERED 7

; Win32 values (winbase.h, winerror.h, tlhelp32.h)
!define MOVEFILE_REPLACE_EXISTING 0x1
!define MOVEFILE_WRITE_THROUGH 0x8
!define ERROR_ACCESS_DENIED 5
!define ERROR_SHARING_VIOLATION 32
!define TH32CS_SNAPPROCESS 0x2
!define INVALID_HANDLE_VALUE -1
!define MAX_PATH 260
; PROCESSENTRY32W: dwSize, eight 32-bit members, then szExeFile.
!define PROCESSENTRY32W_MEMBERS "&l4, &v32, &w${MAX_PATH}"

; What the checkbox sets in [Winamp]: this plug-in, its module 0, "Autoexecute visualization
; plug-in on play" ticked, "Disable builtin visualization when visualization plug-in active"
; unticked. Each use expands MACRO KEY VALUE for the four of them.
!macro ForEachSetting MACRO
    !insertmacro ${MACRO} visplugin_name "${PLUGIN_FILE}"
    !insertmacro ${MACRO} visplugin_num 0
    !insertmacro ${MACRO} visplugin_autoexec 1
    !insertmacro ${MACRO} disvis 0
!macroend

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

Var PluginDir        ; where the player looks for visualization plug-ins
Var IniPath          ; the player's winamp.ini
Var FinishNote       ; what the finish page adds when the player's settings were not changed
Var CreatedPlayerDir ; 1 when this installer made the player's folder (another one was given)
Var CreatedPluginDir ; 1 when this installer made the Plugins folder

;--------------------------------------------------------------------------------------------
; Pages

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "$(DirectoryHeader)"
!define MUI_PAGE_HEADER_SUBTEXT "$(DirectorySubheader)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(DirectoryText)"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "$(DirectoryLabel)"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_COMPONENTSPAGE_TEXT_TOP "$(ComponentsText)"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the one for systems in neither language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" ""

;--------------------------------------------------------------------------------------------
; Texts

LangString WelcomeText ${LANG_ENGLISH} "Setup will install $(^NameDA), the Winamp visualization plug-in that hands the levels of twenty spectrum bands to the Quorvantis display program while music plays.$\r$\n$\r$\nPlease close Winamp before you continue.$\r$\n$\r$\n$_CLICK"
LangString WelcomeText ${LANG_RUSSIAN} "Программа установит $(^NameDA) — плагин визуализации Winamp, который во время проигрывания музыки передаёт уровни двадцати полос спектра программе-дисплею Quorvantis.$\r$\n$\r$\nПеред продолжением закройте Winamp.$\r$\n$\r$\n$_CLICK"
LangString DirectoryText ${LANG_ENGLISH} "Setup will put the plug-in into the Plugins folder of the Winamp folder below, or into the folder for visualization plug-ins that Winamp's settings name. To install it for a player in another folder, click Browse and select that folder. $_CLICK"
LangString DirectoryText ${LANG_RUSSIAN} "Плагин будет помещён в папку Plugins указанной ниже папки Winamp или в папку плагинов визуализации, указанную в настройках Winamp. Чтобы установить его для проигрывателя в другой папке, нажмите кнопку $\"Обзор$\" и укажите её. $_CLICK"
LangString DirectoryHeader ${LANG_ENGLISH} "Choose the Player's Folder"
LangString DirectoryHeader ${LANG_RUSSIAN} "Выбор папки проигрывателя"
LangString DirectorySubheader ${LANG_ENGLISH} "Choose the folder of the Winamp that $(^NameDA) is for."
LangString DirectorySubheader ${LANG_RUSSIAN} "Выберите папку Winamp, для которого устанавливается $(^NameDA)."
LangString FinishText ${LANG_ENGLISH} "The plug-in is installed in $PluginDir.$\r$\n$\r$\nIn Winamp it is listed as $\"Quorvantis vis-plugin for WinAmp2$\" under Options > Preferences > Plug-ins > Visualization. The Quorvantis display program shows its levels while music plays.$FinishNote"
LangString FinishText ${LANG_RUSSIAN} "Плагин установлен в папку $PluginDir.$\r$\n$\r$\nВ Winamp он называется $\"Quorvantis vis-plugin for WinAmp2$\" и находится в разделе Options > Preferences > Plug-ins > Visualization. Программа-дисплей Quorvantis показывает его уровни во время проигрывания музыки.$FinishNote"
LangString SettingsByHand ${LANG_ENGLISH} "$\r$\n$\r$\nWinamp's settings were not changed: to start the plug-in whenever music plays, choose it there, tick $\"Autoexecute visualization plug-in on play$\" and untick $\"Disable builtin visualization when visualization plug-in active$\"."
LangString SettingsByHand ${LANG_RUSSIAN} "$\r$\n$\r$\nНастройки Winamp не изменены: чтобы плагин запускался при проигрывании музыки, выберите его там, поставьте отметку $\"Autoexecute visualization plug-in on play$\" и уберите отметку $\"Disable builtin visualization when visualization plug-in active$\"."
LangString DirectoryLabel ${LANG_ENGLISH} "Winamp folder"
LangString DirectoryLabel ${LANG_RUSSIAN} "Папка Winamp"
LangString ComponentsText ${LANG_ENGLISH} "The second item makes it Winamp's visualization plug-in, ticks $\"Autoexecute visualization plug-in on play$\" and unticks $\"Disable builtin visualization when visualization plug-in active$\", so that it starts whenever music plays. The uninstaller puts these settings back."
LangString ComponentsText ${LANG_RUSSIAN} "Второй пункт делает его плагином визуализации Winamp, ставит отметку $\"Autoexecute visualization plug-in on play$\" и убирает отметку $\"Disable builtin visualization when visualization plug-in active$\", чтобы он запускался при проигрывании музыки. Программа удаления вернёт эти настройки."
LangString SecPlugin ${LANG_ENGLISH} "Quorvantis plug-in (${PLUGIN_FILE})"
LangString SecPlugin ${LANG_RUSSIAN} "Плагин Quorvantis (${PLUGIN_FILE})"
LangString SecSettings ${LANG_ENGLISH} "Choose it in Winamp's settings"
LangString SecSettings ${LANG_RUSSIAN} "Выбрать его в настройках Winamp"
LangString NoPlayerThere ${LANG_ENGLISH} "There is no Winamp.exe in$\r$\n$INSTDIR$\r$\nso it may not be the player's folder. Install the plug-in there anyway?"
LangString NoPlayerThere ${LANG_RUSSIAN} "В папке$\r$\n$INSTDIR$\r$\nнет Winamp.exe, так что это, возможно, не папка проигрывателя. Всё равно установить плагин туда?"
LangString PluginInUse ${LANG_ENGLISH} "$PluginDir\${PLUGIN_FILE} cannot be replaced: it is in use (Winamp may be running with the plug-in loaded) or read-only.$\r$\n$\r$\nClose Winamp and click Retry, or click Cancel to keep the file as it is."
LangString PluginInUse ${LANG_RUSSIAN} "Нельзя заменить $PluginDir\${PLUGIN_FILE}: файл занят (возможно, запущен Winamp с этим плагином) или доступен только для чтения.$\r$\n$\r$\nЗакройте Winamp и нажмите $\"Повтор$\" или нажмите $\"Отмена$\", чтобы оставить файл как есть."
LangString PluginNotWritten ${LANG_ENGLISH} "The plug-in could not be written into $PluginDir (Windows error $2)."
LangString PluginNotWritten ${LANG_RUSSIAN} "Не удалось записать плагин в папку $PluginDir (ошибка Windows $2)."
LangString FolderNotMade ${LANG_ENGLISH} "The folder $PluginDir could not be made."
LangString FolderNotMade ${LANG_RUSSIAN} "Не удалось создать папку $PluginDir."
LangString PlayerRunning ${LANG_ENGLISH} "Winamp is running. It writes its settings when it exits, so they cannot be changed now.$\r$\n$\r$\nClose Winamp and click Retry, or click Cancel to leave Winamp's settings as they are."
LangString PlayerRunning ${LANG_RUSSIAN} "Winamp запущен. Он записывает свои настройки при выходе, поэтому изменить их сейчас нельзя.$\r$\n$\r$\nЗакройте Winamp и нажмите $\"Повтор$\" или нажмите $\"Отмена$\", чтобы оставить настройки Winamp как есть."
LangString SettingsLeftAlone ${LANG_ENGLISH} "Winamp is running: its settings were left as they are."
LangString SettingsLeftAlone ${LANG_RUSSIAN} "Winamp запущен: его настройки оставлены как есть."
LangString SettingsNotWritten ${LANG_ENGLISH} "Winamp's settings file $IniPath could not be written (Windows error $0)."
LangString SettingsNotWritten ${LANG_RUSSIAN} "Не удалось записать файл настроек Winamp $IniPath (ошибка Windows $0)."
LangString NotRegistered ${LANG_ENGLISH} "The uninstaller or its entry could not be written."
LangString NotRegistered ${LANG_RUSSIAN} "Не удалось записать программу удаления или её запись в системе."
LangString PluginRemoveInUse ${LANG_ENGLISH} "$INSTDIR\${PLUGIN_FILE} cannot be removed: it is in use (Winamp may be running with the plug-in loaded).$\r$\n$\r$\nClose Winamp and click Retry, or click Cancel to stop."
LangString PluginRemoveInUse ${LANG_RUSSIAN} "Нельзя удалить $INSTDIR\${PLUGIN_FILE}: файл занят (возможно, запущен Winamp с этим плагином).$\r$\n$\r$\nЗакройте Winamp и нажмите $\"Повтор$\" или нажмите $\"Отмена$\", чтобы прекратить удаление."

;--------------------------------------------------------------------------------------------
; Shared by the installer and the uninstaller (NSIS wants the uninstaller's functions named un.)

!macro SharedFunctions un
    ; $0 = 1 when a process named Winamp.exe runs, else 0.
    Function ${un}WinampRunning
        Push $1
        Push $2
        Push $3
        Push $4
        StrCpy $0 0
        System::Call 'kernel32::CreateToolhelp32Snapshot(i ${TH32CS_SNAPPROCESS}, i 0) p .r1'
        ${If} $1 <> ${INVALID_HANDLE_VALUE}
            System::Call '*(${PROCESSENTRY32W_MEMBERS}) p .r2'
            System::Call 'kernel32::Process32FirstW(p r1, p r2) i .r3'
            ${DoWhile} $3 <> 0
                System::Call '*$2(${PROCESSENTRY32W_MEMBERS} .r4)'
                ${If} $4 == "Winamp.exe" ; StrCmp ignores case, as file names do
                    StrCpy $0 1
                    ${ExitDo}
                ${EndIf}
                System::Call 'kernel32::Process32NextW(p r1, p r2) i .r3'
            ${Loop}
            System::Free $2
            System::Call 'kernel32::CloseHandle(p r1)'
        ${EndIf}
        Pop $4
        Pop $3
        Pop $2
        Pop $1
    FunctionEnd

    ; The player rewrites winamp.ini when it exits, so it must be closed first.
    ; $0 = 1 once no Winamp.exe runs, 0 when the user (or silent mode) gives up.
    Function ${un}WaitForPlayerToClose
        check:
        Call ${un}WinampRunning
        ${If} $0 == 0
            StrCpy $0 1
            Return
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(PlayerRunning)" /SD IDCANCEL IDRETRY check
        StrCpy $0 0
    FunctionEnd

    ; Applies the edits in $2 (one per line, "key=value" or "key" to remove) to [Winamp] of
    ; $IniPath, changing no other byte of the file. $0 = 0, or the Windows error.
    Function ${un}EditWinampIni
        InitPluginsDir
        File "/oname=$PLUGINSDIR\ini_helper.dll" "${INI_HELPER}"
        System::Call '"$PLUGINSDIR\ini_helper.dll"::EditIni(w "$IniPath", w "${WINAMP_SECTION}", w r2) i .r0 ?cu'
    FunctionEnd
!macroend
!insertmacro SharedFunctions ""
!insertmacro SharedFunctions "un."

;--------------------------------------------------------------------------------------------
; Installer

; Records in the entry what a setting held before ("Previous_KEY"; no value: the key was not
; there). An earlier install's record for the same file is kept while the file still holds what
; that install set: the value before it is the one to give back. $R0 = 1 when such a record is.
!macro RecordPrevious KEY VALUE
    ClearErrors
    ReadINIStr $0 $IniPath "${WINAMP_SECTION}" "${KEY}"
    ${If} ${Errors}
        StrCpy $1 absent
    ${Else}
        StrCpy $1 present
    ${EndIf}
    ${If} $R0 == 1
    ${AndIf} $1 == present
    ${AndIf} $0 == "${VALUE}"
        ; the earlier record stands
    ${ElseIf} $1 == present
        WriteRegStr HKLM "${UNINSTALL_KEY}" "Previous_${KEY}" $0
    ${Else}
        DeleteRegValue HKLM "${UNINSTALL_KEY}" "Previous_${KEY}"
    ${EndIf}
!macroend

!macro AppendSetting KEY VALUE
    StrCpy $2 "$2${KEY}=${VALUE}$\n"
!macroend

Section "$(SecPlugin)" SecPlugin
    SectionIn RO
    Call FindPluginDir
    SetErrorLevel ${EXIT_PLUGIN_NOT_WRITTEN} ; should File stop the installation
    File "/oname=$PluginDir\${PLUGIN_TEMP}" "${PLUGIN_DLL}"
    Call ReplacePluginFile
    Call RegisterUninstaller
    StrCpy $FinishNote "$(SettingsByHand)" ; until the next section has changed them
SectionEnd

Section "$(SecSettings)" SecSettings
    Call WaitForPlayerToClose
    ${If} $0 == 0
        DetailPrint "$(SettingsLeftAlone)"
        SetErrorLevel ${EXIT_PLAYER_RUNNING}
        Return
    ${EndIf}
    StrCpy $R0 0
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "SettingsFile"
    ${If} $0 == $IniPath
        StrCpy $R0 1
    ${EndIf}
    !insertmacro ForEachSetting RecordPrevious
    ${If} $R0 == 0
        DeleteRegValue HKLM "${UNINSTALL_KEY}" "CreatedSettingsFile"
    ${EndIf}
    ${IfNot} ${FileExists} $IniPath
        WriteRegDWORD HKLM "${UNINSTALL_KEY}" "CreatedSettingsFile" 1
    ${EndIf}
    WriteRegStr HKLM "${UNINSTALL_KEY}" "SettingsFile" $IniPath
    StrCpy $2 ""
    !insertmacro ForEachSetting AppendSetting
    Call EditWinampIni
    ${If} $0 <> 0
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(SettingsNotWritten)" /SD IDOK
        SetErrorLevel ${EXIT_SETTINGS_NOT_WRITTEN}
        Return
    ${EndIf}
    StrCpy $FinishNote ""
    DetailPrint $IniPath
SectionEnd

; The folder: /D= when given (NSIS has put it in $INSTDIR), else where Winamp's installer
; recorded it, else the usual default.
Function .onInit
    ${If} $INSTDIR == ""
        ReadRegStr $INSTDIR HKCU "${WINAMP_KEY}" ""
    ${EndIf}
    ${If} $INSTDIR == ""
        ReadRegStr $0 HKLM "${WINAMP_UNINSTALL_KEY}" "UninstallString"
        ${If} $0 != ""
            ; "C:\Program Files\Winamp\UninstWA.exe" [arguments], or the path unquoted
            StrCpy $1 $0 1
            ${If} $1 == '"'
                StrCpy $0 $0 "" 1
                StrCpy $2 0
                ${Do}
                    StrCpy $1 $0 1 $2
                    ${IfThen} $1 == '"' ${|} ${ExitDo} ${|}
                    ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
                    IntOp $2 $2 + 1
                ${Loop}
                StrCpy $0 $0 $2
            ${EndIf}
            ${GetParent} $0 $INSTDIR
        ${EndIf}
    ${EndIf}
    ${If} $INSTDIR == ""
        StrCpy $INSTDIR "$PROGRAMFILES\Winamp"
    ${EndIf}
    StrCpy $0 $INSTDIR 1 -1
    ${If} $0 == "\"
        StrCpy $INSTDIR $INSTDIR -1
    ${EndIf}
FunctionEnd

; Another folder is allowed; one without the player only gets a question.
Function DirectoryLeave
    ${IfNot} ${FileExists} "$INSTDIR\Winamp.exe"
        MessageBox MB_YESNO|MB_ICONEXCLAMATION "$(NoPlayerThere)" IDYES install_there
        Abort ; stays on the page
        install_there:
    ${EndIf}
FunctionEnd

; $PluginDir: the folder winamp.ini names in VisDir when it exists, else Plugins (made if
; missing).
Function FindPluginDir
    StrCpy $CreatedPlayerDir 0
    ${IfNot} ${FileExists} "$INSTDIR\*.*"
        StrCpy $CreatedPlayerDir 1
    ${EndIf}
    SetOutPath $INSTDIR ; a relative VisDir is taken from the player's folder, as the player does
    StrCpy $IniPath "$INSTDIR\winamp.ini"
    StrCpy $PluginDir "$INSTDIR\Plugins"
    ReadINIStr $0 $IniPath "${WINAMP_SECTION}" "VisDir"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\*.*"
        GetFullPathName $PluginDir $0
    ${EndIf}
    StrCpy $CreatedPluginDir 0
    ${IfNot} ${FileExists} "$PluginDir\*.*"
        ClearErrors
        CreateDirectory $PluginDir
        ${If} ${Errors}
            MessageBox MB_OK|MB_ICONSTOP "$(FolderNotMade)" /SD IDOK
            SetErrorLevel ${EXIT_PLUGIN_NOT_WRITTEN}
            Abort
        ${EndIf}
        StrCpy $CreatedPluginDir 1
    ${EndIf}
FunctionEnd

; Renames the plug-in, extracted under a temporary name, over the earlier file in one step. A
; file the player holds cannot be replaced (Windows and Wine both refuse the rename), so the
; earlier file is either kept whole or replaced whole.
Function ReplacePluginFile
    StrCpy $1 "$PluginDir\${PLUGIN_TEMP}"
    retry:
    System::Call 'kernel32::MoveFileExW(w r1, w "$PluginDir\${PLUGIN_FILE}", i ${MOVEFILE_REPLACE_EXISTING}|${MOVEFILE_WRITE_THROUGH}) i .r0 ?e'
    Pop $2 ; GetLastError
    ${If} $0 == 0
        ${If} $2 == ${ERROR_ACCESS_DENIED}
        ${OrIf} $2 == ${ERROR_SHARING_VIOLATION}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(PluginInUse)" /SD IDCANCEL IDRETRY retry
            StrCpy $3 ${EXIT_PLUGIN_IN_USE}
        ${Else}
            MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$(PluginNotWritten)" /SD IDCANCEL IDRETRY retry
            StrCpy $3 ${EXIT_PLUGIN_NOT_WRITTEN}
        ${EndIf}
        Delete $1
        ${If} $CreatedPluginDir == 1
            RMDir $PluginDir
        ${EndIf}
        SetErrorLevel $3
        Abort
    ${EndIf}
    SetErrorLevel 0
    DetailPrint "$PluginDir\${PLUGIN_FILE}"
FunctionEnd

; The uninstaller beside the plug-in and its entry. An entry left by an install into another
; folder is taken over: the single entry name can stand for one install only.
Function RegisterUninstaller
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != $PluginDir
        DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${EndIf}
    ClearErrors
    WriteUninstaller "$PluginDir\${UNINSTALLER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$PluginDir\${PLUGIN_FILE},0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$PluginDir"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$PluginDir\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$PluginDir\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    SectionGetSize ${SecPlugin} $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    ; What the uninstaller removes besides its files, when nothing else is in it by then. An
    ; install over this one keeps these marks.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "PlayerFolder" $INSTDIR
    ${If} $CreatedPlayerDir == 1
        WriteRegDWORD HKLM "${UNINSTALL_KEY}" "CreatedPlayerFolder" 1
    ${EndIf}
    ${If} $CreatedPluginDir == 1
        WriteRegDWORD HKLM "${UNINSTALL_KEY}" "CreatedPluginFolder" 1
    ${EndIf}
    ${If} ${Errors}
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(NotRegistered)" /SD IDOK
        SetErrorLevel ${EXIT_NOT_REGISTERED}
    ${EndIf}
FunctionEnd

;--------------------------------------------------------------------------------------------
; Uninstaller: it lives beside the plug-in, so $INSTDIR is the plug-in's folder.

; Each setting that still holds what the installer set gets its previous value back, or goes
; when it was not there before; one the user has changed since is left as it is.
!macro AppendRestore KEY VALUE
    ClearErrors
    ReadINIStr $0 $IniPath "${WINAMP_SECTION}" "${KEY}"
    ${IfNot} ${Errors}
    ${AndIf} $0 == "${VALUE}"
        ClearErrors
        ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Previous_${KEY}"
        ${If} ${Errors}
            StrCpy $2 "$2${KEY}$\n"
        ${Else}
            StrCpy $2 "$2${KEY}=$0$\n"
        ${EndIf}
    ${EndIf}
!macroend

Function un.RestoreSettings
    Call un.WaitForPlayerToClose
    ${If} $0 == 0
        DetailPrint "$(SettingsLeftAlone)"
        SetErrorLevel ${EXIT_PLAYER_RUNNING}
        Return
    ${EndIf}
    StrCpy $2 ""
    !insertmacro ForEachSetting AppendRestore
    ${If} $2 != ""
        Call un.EditWinampIni
        ${If} $0 <> 0
            MessageBox MB_OK|MB_ICONEXCLAMATION "$(SettingsNotWritten)" /SD IDOK
            SetErrorLevel ${EXIT_SETTINGS_NOT_WRITTEN}
        ${EndIf}
    ${EndIf}
FunctionEnd

; A settings file the installer made goes when the restore has left nothing in it but the
; empty section (the player has not run since: it would have written its own settings).
Function un.RemoveSettingsFileIfEmpty
    ClearErrors
    FileOpen $0 $IniPath r
    ${IfNot} ${Errors}
        FileRead $0 $1
        FileRead $0 $2
        FileClose $0
        ${If} $1 == "[${WINAMP_SECTION}]$\r$\n"
        ${AndIf} $2 == ""
            Delete $IniPath
        ${EndIf}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetErrorLevel 0
    ; The entry is this install's only if it names this folder (a later install elsewhere may
    ; have taken it over).
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $R1 0
    ${If} $0 == $INSTDIR
        StrCpy $R1 1
    ${EndIf}

    ; The plug-in first: while the player holds it, nothing else is touched.
    retry:
    Delete "$INSTDIR\${PLUGIN_FILE}"
    ${If} ${FileExists} "$INSTDIR\${PLUGIN_FILE}"
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(PluginRemoveInUse)" /SD IDCANCEL IDRETRY retry
        SetErrorLevel ${EXIT_PLUGIN_IN_USE}
        Abort
    ${EndIf}

    StrCpy $R2 0
    StrCpy $R3 0
    ${If} $R1 == 1
        ReadRegStr $IniPath HKLM "${UNINSTALL_KEY}" "SettingsFile"
        ${If} $IniPath != ""
            Call un.RestoreSettings
            ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "CreatedSettingsFile"
            ${If} $0 == 1
                Call un.RemoveSettingsFileIfEmpty
            ${EndIf}
        ${EndIf}
        ReadRegDWORD $R2 HKLM "${UNINSTALL_KEY}" "CreatedPluginFolder"
        ReadRegDWORD $R3 HKLM "${UNINSTALL_KEY}" "CreatedPlayerFolder"
        ReadRegStr $R4 HKLM "${UNINSTALL_KEY}" "PlayerFolder"
        DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${EndIf}
    Delete "$INSTDIR\${UNINSTALLER}"
    ; RMDir removes a folder only when nothing else is in it.
    ${If} $R2 == 1
        RMDir $INSTDIR
    ${EndIf}
    ${If} $R3 == 1
        RMDir $R4
    ${EndIf}
SectionEnd
