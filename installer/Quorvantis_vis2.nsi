; The installer of the plug-in: finds the player's folder, puts the plug-in where the player
; looks for visualization plug-ins, optionally makes it the player's chosen one, and writes an
; uninstaller that takes all of that back. Built by CMake (installer/CMakeLists.txt), which
; passes every fact of the build with -D; read as UTF-8 (makensis -INPUTCHARSET UTF8).
;
; The script holds the pages, their texts in both languages and the order of the steps. Each
; step's work is a function of ini_helper.dll (installer/ini_helper.cpp), an NSIS plug-in: the
; values go to it and come back on NSIS's stack, as whole strings, and none is pasted into the
; text of a call. Its exit codes, of the installer and the uninstaller, are EXIT_* of
; installer/exit_codes.txt (the table in docs/installer.md). Each failure is said in a message
; box (none when silent), in the details, and as a line on the installer's standard error,
; where a script that runs it finds it. The uninstaller started from its entry runs on as a copy
; of itself, so its code reaches only a caller that starts it with _?=FOLDER.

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
!insertmacro Require PRODUCT        ; the project's name: Quorvantis_vis2
!insertmacro Require VERSION        ; project(VERSION)
!insertmacro Require VERSION4       ; the same in four parts, for the version block
!insertmacro Require PUBLISHER
!insertmacro Require PLUGIN_DLL     ; the built plug-in
!insertmacro Require PLUGIN_FILE    ; its name in the player's folder: vis_quorvantis2.dll
!insertmacro Require UNINSTALLER    ; the uninstaller's name, beside the plug-in
!insertmacro Require BANDVIEW       ; bandview.exe, the bands in a window
!insertmacro Require BANDVIEW_FILE  ; its name beside the uninstaller
!insertmacro Require INI_HELPER_DIR ; the folder of ini_helper.dll, the plug-in of this script
!insertmacro Require EXIT_CODES     ; the exit codes' defines, made from exit_codes.txt
!insertmacro Require ICON           ; the plug-in's icon
!insertmacro Require LICENCE        ; LICENSE, with CRLF line ends
!insertmacro Require COPYRIGHT      ; its copyright line
!insertmacro Require OUTFILE

!include "${EXIT_CODES}"
!addplugindir /x86-unicode "${INI_HELPER_DIR}"

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

Var PluginDir        ; where the player looks for visualization plug-ins
Var IniPath          ; the winamp.ini the player reads
Var FinishNote       ; what the finish page says of the player's settings
Var PathsNote        ; and of a relative path of the player's, or ""
Var EntryKey         ; this player folder's uninstall entry, under HKLM
Var MadePluginFolder ; the highest level of the vis folder this install made, or ""
Var Registered       ; 1 once the uninstaller and its entry are written
Var Shortcut         ; the Start menu's shortcut to bandview of this install
Var Cause            ; what went wrong with a file, in the user's words (ini_helper's)
Var BandviewPlaced   ; 1 once this install put bandview in place
Var SettingsBack     ; the uninstaller's line on what became of the player's settings

;--------------------------------------------------------------------------------------------
; Pages

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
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
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!define MUI_FINISHPAGE_RUN "$PluginDir\${BANDVIEW_FILE}"
!define MUI_FINISHPAGE_RUN_TEXT "$(OpenBandview)"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$(UninstallDone)"
!insertmacro MUI_UNPAGE_FINISH

; The first is the one for systems in neither language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}; MIT License"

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
LangString FinishText ${LANG_ENGLISH} "The plug-in is installed in$\r$\n$PluginDir$\r$\n$\r$\nIn Winamp it is listed as $\"Quorvantis vis-plugin for WinAmp2$\" under Options > Preferences > Plug-ins > Visualization.$FinishNote$PathsNote"
LangString FinishText ${LANG_RUSSIAN} "Плагин установлен в папку$\r$\n$PluginDir$\r$\n$\r$\nВ Winamp он называется $\"Quorvantis vis-plugin for WinAmp2$\" и находится в разделе Options > Preferences > Plug-ins > Visualization.$FinishNote$PathsNote"
LangString OpenBandview ${LANG_ENGLISH} "Show the levels in Quorvantis bands"
LangString OpenBandview ${LANG_RUSSIAN} "Показать уровни в окне $\"Полосы Quorvantis$\""
LangString ShortcutName ${LANG_ENGLISH} "Quorvantis bands"
LangString ShortcutName ${LANG_RUSSIAN} "Полосы Quorvantis"
LangString SettingsChanged ${LANG_ENGLISH} "$\r$\n$\r$\nIt is Winamp's visualization plug-in now and starts whenever music plays: Setup set that in Winamp's settings file$\r$\n$IniPath"
LangString SettingsChanged ${LANG_RUSSIAN} "$\r$\n$\r$\nТеперь Winamp использует его для визуализации и запускает при проигрывании музыки: программа установки изменила файл настроек Winamp$\r$\n$IniPath"
LangString SettingsUnticked ${LANG_ENGLISH} "$\r$\n$\r$\nWinamp's settings were left as they are, as you chose."
LangString SettingsUnticked ${LANG_RUSSIAN} "$\r$\n$\r$\nНастройки Winamp оставлены как есть, как вы выбрали."
LangString SettingsLeftAlone ${LANG_ENGLISH} "Winamp is running, so its settings were left as they are: to have the plug-in start whenever music plays, close Winamp and run Setup again."
LangString SettingsLeftAlone ${LANG_RUSSIAN} "Winamp запущен, поэтому его настройки оставлены как есть: чтобы плагин запускался при проигрывании музыки, закройте Winamp и запустите установку снова."
LangString SettingsRunning ${LANG_ENGLISH} "$\r$\n$\r$\nWinamp was running, so its settings were left as they are."
LangString SettingsRunning ${LANG_RUSSIAN} "$\r$\n$\r$\nWinamp был запущен, поэтому его настройки оставлены как есть."
LangString SettingsUnwritable ${LANG_ENGLISH} "$\r$\n$\r$\nWinamp's settings were left as they are: $Cause."
LangString SettingsUnwritable ${LANG_RUSSIAN} "$\r$\n$\r$\nНастройки Winamp оставлены как есть: $Cause."
LangString SettingsByHand ${LANG_ENGLISH} " To start the plug-in whenever music plays, choose it in Winamp, tick $\"Autoexecute visualization plug-in on play$\" and untick $\"Disable builtin visualization when visualization plug-in active$\"."
LangString SettingsByHand ${LANG_RUSSIAN} " Чтобы плагин запускался при проигрывании музыки, выберите его в Winamp, поставьте отметку $\"Autoexecute visualization plug-in on play$\" и уберите отметку $\"Disable builtin visualization when visualization plug-in active$\"."
; NSIS's own "Требуется на диске: 629.0 Кбайт" wraps beside the components' list: shorter words.
LangString ^SpaceRequired ${LANG_RUSSIAN} "Требуется: "
LangString ^SpaceAvailable ${LANG_RUSSIAN} "Доступно: "
LangString DirectoryLabel ${LANG_ENGLISH} "Winamp folder"
LangString DirectoryLabel ${LANG_RUSSIAN} "Папка Winamp"
LangString ComponentsText ${LANG_ENGLISH} "Quorvantis bands shows the levels the plug-in sends, in a window. The last item makes the plug-in Winamp's visualization plug-in, which starts whenever music plays; the uninstaller puts these settings back."
LangString ComponentsText ${LANG_RUSSIAN} "Окно $\"Полосы Quorvantis$\" показывает уровни, которые передаёт плагин. Последний пункт делает плагин плагином визуализации Winamp, который запускается при проигрывании музыки; программа удаления вернёт эти настройки."
LangString SecPlugin ${LANG_ENGLISH} "Quorvantis plug-in (${PLUGIN_FILE})"
LangString SecPlugin ${LANG_RUSSIAN} "Плагин Quorvantis (${PLUGIN_FILE})"
LangString SecBandview ${LANG_ENGLISH} "Quorvantis bands (${BANDVIEW_FILE}) and its shortcut"
LangString SecBandview ${LANG_RUSSIAN} "Окно $\"Полосы Quorvantis$\" (${BANDVIEW_FILE}) и ярлык"
LangString SecSettings ${LANG_ENGLISH} "Choose it in Winamp's settings"
LangString SecSettings ${LANG_RUSSIAN} "Выбрать его в настройках Winamp"
LangString NoPlayerThere ${LANG_ENGLISH} "There is no Winamp.exe in$\r$\n$INSTDIR$\r$\nso it may not be the player's folder. Install the plug-in there anyway?"
LangString NoPlayerThere ${LANG_RUSSIAN} "В папке$\r$\n$INSTDIR$\r$\nнет Winamp.exe, так что это, возможно, не папка проигрывателя. Всё равно установить плагин туда?"
LangString PluginInUse ${LANG_ENGLISH} "$PluginDir\${PLUGIN_FILE} cannot be replaced: it is in use (Winamp may be running with the plug-in loaded) or read-only.$\r$\n$\r$\nClose Winamp and click Retry, or click Cancel to keep the file as it is."
LangString PluginInUse ${LANG_RUSSIAN} "Нельзя заменить $PluginDir\${PLUGIN_FILE}: файл занят (возможно, запущен Winamp с этим плагином) или доступен только для чтения.$\r$\n$\r$\nЗакройте Winamp и нажмите $\"Повтор$\" или нажмите $\"Отмена$\", чтобы оставить файл как есть."
LangString PluginNotWritten ${LANG_ENGLISH} "The plug-in could not be put into $PluginDir: $Cause."
LangString PluginNotWritten ${LANG_RUSSIAN} "Не удалось поместить плагин в папку $PluginDir: $Cause."
LangString PluginIsLink ${LANG_ENGLISH} "The plug-in was not installed: $Cause."
LangString PluginIsLink ${LANG_RUSSIAN} "Плагин не установлен: $Cause."
LangString PlayerRunning ${LANG_ENGLISH} "Winamp is running. It reads its settings only when it starts, and writes these when its Preferences close, so they cannot be changed now.$\r$\n$\r$\nClose Winamp and click Retry, or click Cancel to leave Winamp's settings as they are."
LangString PlayerRunning ${LANG_RUSSIAN} "Winamp запущен. Свои настройки он читает только при запуске, а эти записывает при закрытии окна Preferences, поэтому изменить их сейчас нельзя.$\r$\n$\r$\nЗакройте Winamp и нажмите $\"Повтор$\" или нажмите $\"Отмена$\", чтобы оставить настройки Winamp как есть."
LangString SettingsNotWritten ${LANG_ENGLISH} "Winamp's settings were not changed: $Cause."
LangString SettingsNotWritten ${LANG_RUSSIAN} "Настройки Winamp не изменены: $Cause."
LangString NotRegistered ${LANG_ENGLISH} "The uninstaller or its entry could not be written: $Cause."
LangString NotRegistered ${LANG_RUSSIAN} "Не удалось записать программу удаления или её запись в системе: $Cause."
LangString SettingsNotFound ${LANG_ENGLISH} "Winamp's settings could not be found, so nothing was installed:$\r$\n$R9"
LangString SettingsNotFound ${LANG_RUSSIAN} "Не удалось найти настройки Winamp, поэтому ничего не установлено:$\r$\n$R9"
LangString PluginKept ${LANG_ENGLISH} "Cancelled: the plug-in file is in use or read-only and was left as it was."
LangString PluginKept ${LANG_RUSSIAN} "Отменено: файл плагина занят или доступен только для чтения и оставлен как был."
LangString PluginNotWrittenKept ${LANG_ENGLISH} "Cancelled: the plug-in could not be written, nothing was changed."
LangString PluginNotWrittenKept ${LANG_RUSSIAN} "Отменено: плагин не удалось записать, ничего не изменено."
LangString FolderNotMade ${LANG_ENGLISH} "The folder $PluginDir could not be made: $Cause."
LangString FolderNotMade ${LANG_RUSSIAN} "Не удалось создать папку $PluginDir: $Cause."
LangString BandviewInUse ${LANG_ENGLISH} "$PluginDir\${BANDVIEW_FILE} cannot be replaced: $Cause (Quorvantis bands may be open).$\r$\n$\r$\nClose it and click Retry, or click Cancel to keep the one there."
LangString BandviewInUse ${LANG_RUSSIAN} "Нельзя заменить $PluginDir\${BANDVIEW_FILE}: $Cause (возможно, открыто окно $\"Полосы Quorvantis$\").$\r$\n$\r$\nЗакройте его и нажмите $\"Повтор$\" или нажмите $\"Отмена$\", чтобы оставить прежний файл."
LangString UninstallerNotMade ${LANG_ENGLISH} "Setup could not write its uninstaller into $PLUGINSDIR"
LangString UninstallerNotMade ${LANG_RUSSIAN} "программе установки не удалось записать программу удаления в папку $PLUGINSDIR"
LangString DirNotTaken ${LANG_ENGLISH} "$R9$\r$\nNothing was installed."
LangString DirNotTaken ${LANG_RUSSIAN} "$R9$\r$\nНичего не установлено."
LangString PluginRemoveInUse ${LANG_ENGLISH} "The plug-in cannot be removed: $Cause (Winamp may be running with the plug-in loaded).$\r$\n$\r$\nClose Winamp and click Retry, or click Cancel to stop: nothing will have been removed."
LangString PluginRemoveInUse ${LANG_RUSSIAN} "Нельзя удалить плагин: $Cause (возможно, запущен Winamp с этим плагином).$\r$\n$\r$\nЗакройте Winamp и нажмите $\"Повтор$\" или нажмите $\"Отмена$\", чтобы прекратить удаление: ничего не будет удалено."
LangString PluginNotRemovable ${LANG_ENGLISH} "The plug-in could not be removed, so nothing was removed: $Cause."
LangString PluginNotRemovable ${LANG_RUSSIAN} "Плагин не удалось удалить, поэтому ничего не удалено: $Cause."
LangString SettingsNotGivenBack ${LANG_ENGLISH} "Winamp's settings could not be given back, so nothing was removed: $Cause.$\r$\n$\r$\nRun the uninstaller again once the file can be written."
LangString SettingsNotGivenBack ${LANG_RUSSIAN} "Не удалось вернуть настройки Winamp, поэтому ничего не удалено: $Cause.$\r$\n$\r$\nЗапустите программу удаления снова, когда файл можно будет записать."
LangString UninstallPlayerRunning ${LANG_ENGLISH} "Winamp is running, so nothing was removed: it writes its choice of plug-in back when its Preferences close. Close Winamp and run the uninstaller again."
LangString UninstallPlayerRunning ${LANG_RUSSIAN} "Winamp запущен, поэтому ничего не удалено: выбор плагина он записывает при закрытии окна Preferences. Закройте Winamp и запустите программу удаления снова."
LangString EntryNotNamed ${LANG_ENGLISH} "Nothing was removed: $R9"
LangString EntryNotNamed ${LANG_RUSSIAN} "Ничего не удалено: $R9"
LangString NothingRemoved ${LANG_ENGLISH} "Cancelled: nothing was removed."
LangString NothingRemoved ${LANG_RUSSIAN} "Отменено: ничего не удалено."
LangString UninstallDone ${LANG_ENGLISH} "$(^NameDA) has been uninstalled from your computer.$\r$\n$\r$\n$SettingsBack$\r$\n$\r$\nClick Finish to close the uninstaller."
LangString UninstallDone ${LANG_RUSSIAN} "Программа $(^NameDA) удалена с компьютера.$\r$\n$\r$\n$SettingsBack$\r$\n$\r$\nНажмите кнопку $\"Готово$\", чтобы закрыть программу удаления."
;--------------------------------------------------------------------------------------------
; Shared by the installer and the uninstaller (NSIS wants the uninstaller's functions named un.)

!macro SharedFunctions un
    ; A running player reads winamp.ini only when it starts again, and writes the plug-in's
    ; settings (visplugin_name, visplugin_num, visplugin_autoexec, disvis) back when its
    ; Preferences close, over what was changed meanwhile: it must be closed first.
    ; $0 = 1 once no Winamp.exe runs, 0 when the user (or silent mode) gives up.
    Function ${un}WaitForPlayerToClose
        check:
        ini_helper::WinampRunning
        Pop $0
        ${If} $0 == 0
            StrCpy $0 1
            Return
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(PlayerRunning)" /SD IDCANCEL IDRETRY check
        StrCpy $0 0
    FunctionEnd

    ; $R9 said: in the details and on standard error.
    Function ${un}Tell
        DetailPrint $R9
        ini_helper::Tell $R9
    FunctionEnd
!macroend
!insertmacro SharedFunctions ""
!insertmacro SharedFunctions "un."

;--------------------------------------------------------------------------------------------
; Installer

Section "$(SecPlugin)" SecPlugin
    SectionIn RO
    Call FindPlayerSettings
    Call MakePluginDir
    ; Extracted into this run's own folder first: ReplacePluginFile puts it in place.
    SetErrorLevel ${EXIT_PLUGIN_NOT_WRITTEN} ; should File stop the installation
    File "/oname=$PLUGINSDIR\${PLUGIN_FILE}" "${PLUGIN_DLL}"
    Call ReplacePluginFile
    Call RegisterUninstaller
    StrCpy $FinishNote "$(SettingsUnticked)$(SettingsByHand)" ; unless the settings' section runs
SectionEnd

; On by default, and in a silent install unless /NOBANDVIEW is given (before /D=).
Section "$(SecBandview)" SecBandview
    File "/oname=$PLUGINSDIR\${BANDVIEW_FILE}" "${BANDVIEW}"
    Call InstallBandview
SectionEnd

Section "$(SecSettings)" SecSettings
    ; Without an uninstaller to give them back, the settings are not changed.
    ${If} $Registered != 1
        StrCpy $FinishNote "$(SettingsByHand)"
        Return
    ${EndIf}
    Call WaitForPlayerToClose
    ${If} $0 == 0
        StrCpy $R9 "$(SettingsLeftAlone)"
        Call Tell
        StrCpy $FinishNote "$(SettingsRunning)$(SettingsByHand)"
        SetErrorLevel ${EXIT_PLAYER_RUNNING}
        Return
    ${EndIf}
    ; The lines as they stood recorded in the entry, then the four set.
    ini_helper::ChooseInSettings $IniPath $EntryKey
    Pop $0
    Pop $Cause
    ${If} $0 <> ${EXIT_DONE}
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(SettingsNotWritten)" /SD IDOK
        StrCpy $R9 "$(SettingsNotWritten)"
        Call Tell
        StrCpy $FinishNote "$(SettingsUnwritable)$(SettingsByHand)"
        SetErrorLevel $0
        Return
    ${EndIf}
    StrCpy $FinishNote "$(SettingsChanged)"
    DetailPrint $IniPath
SectionEnd

; The size Programs shows: the bytes of the files this install's uninstaller removes.
Section "-RecordSize"
    ${If} $Registered == 1
        ini_helper::RecordSize $EntryKey $PluginDir
    ${EndIf}
SectionEnd

; The folder: /D= when given, else where Winamp's installer recorded it, else the usual
; default. A /D= that NSIS did not take stops the installer (NSIS would go on elsewhere), and so
; does, silently, a folder without the player: no one is there to be asked.
Function .onInit
    ini_helper::ChooseFolder
    Pop $0
    Pop $1
    Pop $R9
    ${If} $0 <> ${EXIT_DONE}
        StrCpy $R9 "$(DirNotTaken)"
        MessageBox MB_OK|MB_ICONSTOP "$R9" /SD IDOK
        ini_helper::Tell $R9
        SetErrorLevel $0
        Abort
    ${EndIf}
    StrCpy $INSTDIR $1
    ini_helper::HasOption /NOBANDVIEW
    Pop $0
    ${If} $0 == 1
        !insertmacro UnselectSection ${SecBandview}
    ${EndIf}
    Call CountTheUninstaller
FunctionEnd

; The space the directory page asks for is the sections' sizes, which NSIS takes from the files
; each extracts: the uninstaller, written at install time, is added to the plug-in's, measured
; as written here.
Function CountTheUninstaller
    InitPluginsDir
    ClearErrors
    WriteUninstaller "$PLUGINSDIR\${UNINSTALLER}"
    FileOpen $0 "$PLUGINSDIR\${UNINSTALLER}" r
    ${If} ${Errors}
        Return
    ${EndIf}
    FileSeek $0 0 END $1
    FileClose $0
    Delete "$PLUGINSDIR\${UNINSTALLER}"
    IntOp $1 $1 + 1023
    IntOp $1 $1 / 1024
    SectionGetSize ${SecPlugin} $2
    IntOp $2 $2 + $1
    SectionSetSize ${SecPlugin} $2
FunctionEnd

; Without bandview, nothing to open.
Function FinishShow
    ${If} $BandviewPlaced != 1
        SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
        ShowWindow $mui.FinishPage.Run ${SW_HIDE}
    ${EndIf}
    ini_helper::LayOutFinishPage $mui.FinishPage $mui.FinishPage.Text $mui.FinishPage.Run
FunctionEnd

; Another folder is allowed; one without the player only gets a question.
Function DirectoryLeave
    ${IfNot} ${FileExists} "$INSTDIR\Winamp.exe"
        MessageBox MB_YESNO|MB_ICONEXCLAMATION "$(NoPlayerThere)" IDYES install_there
        Abort ; stays on the page
        install_there:
    ${EndIf}
FunctionEnd

; $IniPath and $PluginDir: the winamp.ini the player in $INSTDIR reads and the folder it lists
; vis plug-ins from, found as the player finds them, every path checked; $EntryKey, the folder's
; uninstall entry. Settings that cannot be followed stop the installation before anything is
; written.
Function FindPlayerSettings
    ini_helper::FindSettings $INSTDIR
    Pop $0
    Pop $R9
    Pop $IniPath
    Pop $PluginDir
    Pop $EntryKey
    Pop $PathsNote
    ${If} $0 <> ${EXIT_DONE}
        StrCpy $R8 $R9 ; the cause alone, for the status line
        StrCpy $R9 "$(SettingsNotFound)"
        MessageBox MB_OK|MB_ICONSTOP "$R9" /SD IDOK
        Call Tell
        SetErrorLevel $0
        Abort $R8
    ${EndIf}
    ; A winamp.ini the player could not read either: said; the settings step fails on it.
    ${If} $R9 != ""
        DetailPrint $R9
    ${EndIf}
    ; A relative inidir or VISDir leads where the player's working folder is: taken here from
    ; its own folder, and said in the details, on standard error and on the finish page.
    ${If} $PathsNote != ""
        StrCpy $R9 $PathsNote
        Call Tell
        StrCpy $PathsNote "$\r$\n$\r$\n$PathsNote."
    ${EndIf}
FunctionEnd

; The vis folder, made where missing: a VISDir that names no folder yet is still where the
; player looks.
Function MakePluginDir
    ini_helper::MakeFolder $PluginDir
    Pop $0
    Pop $MadePluginFolder
    Pop $Cause
    ${If} $0 <> ${EXIT_DONE}
        MessageBox MB_OK|MB_ICONSTOP "$(FolderNotMade)" /SD IDOK
        StrCpy $R9 "$(FolderNotMade)"
        Call Tell
        SetErrorLevel $0
        Abort $R9
    ${EndIf}
FunctionEnd

; Puts the plug-in, extracted into $PLUGINSDIR, in place of the earlier file in one step. A file
; the player holds cannot be replaced, so the earlier file is either kept whole or replaced
; whole. A read-only file is refused, since a privileged process may be let to replace it
; (Wine run as root is), and so is a link at its name.
Function ReplacePluginFile
    retry:
    ini_helper::PlaceFile plugin "$PLUGINSDIR\${PLUGIN_FILE}" "$PluginDir\${PLUGIN_FILE}"
    Pop $0
    Pop $3
    Pop $Cause
    ${If} $0 <> 1
        ${If} $3 == ${EXIT_PLUGIN_IN_USE}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(PluginInUse)" /SD IDCANCEL IDRETRY retry
            StrCpy $R9 "$(PluginInUse)"
            StrCpy $4 "$(PluginKept)"
        ${ElseIf} $3 == ${EXIT_PLUGIN_IS_LINK}
            MessageBox MB_OK|MB_ICONSTOP "$(PluginIsLink)" /SD IDOK
            StrCpy $R9 "$(PluginIsLink)"
            StrCpy $4 "$(PluginIsLink)"
        ${Else}
            MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$(PluginNotWritten)" /SD IDCANCEL IDRETRY retry
            StrCpy $R9 "$(PluginNotWritten)"
            StrCpy $4 "$(PluginNotWrittenKept)"
        ${EndIf}
        Call Tell
        ini_helper::RemoveMadeFolders $PluginDir $MadePluginFolder
        SetErrorLevel $3
        Abort $4
    ${EndIf}
    SetErrorLevel ${EXIT_DONE}
    DetailPrint "$PluginDir\${PLUGIN_FILE}"
FunctionEnd

; The uninstaller beside the plug-in and this player folder's entry, which names it.
Function RegisterUninstaller
    StrCpy $Registered 0
    ; Written into this run's own folder, then put in place as the plug-in is.
    ClearErrors
    WriteUninstaller "$PLUGINSDIR\${UNINSTALLER}"
    ${If} ${Errors}
        StrCpy $0 0
        StrCpy $1 ${EXIT_NOT_REGISTERED}
        StrCpy $Cause "$(UninstallerNotMade)"
    ${Else}
        ini_helper::PlaceFile uninstaller "$PLUGINSDIR\${UNINSTALLER}" "$PluginDir\${UNINSTALLER}"
        Pop $0
        Pop $1
        Pop $Cause
    ${EndIf}
    ${If} $0 == 1
        ini_helper::Register $EntryKey $INSTDIR $PluginDir $MadePluginFolder
        Pop $1
        Pop $Cause
    ${EndIf}
    ${If} $1 <> ${EXIT_DONE}
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(NotRegistered)" /SD IDOK
        StrCpy $R9 "$(NotRegistered)"
        Call Tell
        SetErrorLevel $1
        Return
    ${EndIf}
    StrCpy $Registered 1
FunctionEnd

; bandview.exe beside the uninstaller, put in place as the plug-in is, and a Start menu shortcut
; to it for every user (the install is the machine's), recorded in the entry so that its
; uninstaller takes exactly that one. A bandview that is open cannot be replaced: the user may
; keep the one there.
Function InstallBandview
    ${If} $Registered != 1
        Return
    ${EndIf}
    retry:
    ini_helper::PlaceFile bandview "$PLUGINSDIR\${BANDVIEW_FILE}" "$PluginDir\${BANDVIEW_FILE}"
    Pop $0
    Pop $1
    Pop $Cause
    ${If} $0 <> 1
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(BandviewInUse)" /SD IDCANCEL IDRETRY retry
        StrCpy $R9 "$(BandviewInUse)"
        Call Tell
    ${EndIf}
    ${IfNot} ${FileExists} "$PluginDir\${BANDVIEW_FILE}"
        Return
    ${EndIf}
    StrCpy $BandviewPlaced 1
    WriteRegDWORD HKLM $EntryKey "Bandview" 1
    SetShellVarContext all
    ini_helper::ShortcutPath $EntryKey $INSTDIR $SMPROGRAMS "$(ShortcutName)"
    Pop $Shortcut
    ${If} $Shortcut != ""
        ClearErrors
        CreateShortCut $Shortcut "$PluginDir\${BANDVIEW_FILE}" "" "$PluginDir\${BANDVIEW_FILE}" 0
        ${IfNot} ${Errors}
            WriteRegStr HKLM $EntryKey "Shortcut" $Shortcut
            DetailPrint $Shortcut
        ${EndIf}
    ${EndIf}
FunctionEnd

;--------------------------------------------------------------------------------------------
; Uninstaller: it lives beside the plug-in, so $INSTDIR is the plug-in's folder.

; One step that changes everything or nothing: the settings given back with the plug-in removed
; (ini_helper's TakeBack), and only then the rest. Where the settings cannot be given back,
; everything stays (plug-in, uninstaller, entry, record), and running it again finishes.
Section "Uninstall"
    SetErrorLevel ${EXIT_DONE}
    ; The entry the command line names (each player's own), else the folder's only one.
    ini_helper::FindEntry $INSTDIR
    Pop $0
    Pop $EntryKey
    Pop $1 ; 1: the entry records a choice in the player's settings
    Pop $R9
    ${If} $0 <> ${EXIT_DONE}
        StrCpy $R9 "$(EntryNotNamed)"
        MessageBox MB_OK|MB_ICONSTOP "$R9" /SD IDOK
        Call un.Tell
        SetErrorLevel $0
        Abort "$(NothingRemoved)"
    ${EndIf}
    ${If} $1 == 1
        Call un.WaitForPlayerToClose
        ${If} $0 == 0
            StrCpy $R9 "$(UninstallPlayerRunning)"
            Call un.Tell
            SetErrorLevel ${EXIT_PLAYER_RUNNING}
            Abort "$(NothingRemoved)"
        ${EndIf}
    ${EndIf}

    retry:
    ini_helper::TakeBack $EntryKey $INSTDIR
    Pop $0
    Pop $1 ; 1: a file in use or read-only, worth a Retry
    Pop $Cause
    Pop $SettingsBack
    ${If} $0 <> ${EXIT_DONE}
        ${If} $0 == ${EXIT_PLUGIN_IN_USE}
            StrCpy $R9 "$(PluginRemoveInUse)"
        ${ElseIf} $0 == ${EXIT_PLUGIN_NOT_WRITTEN}
            StrCpy $R9 "$(PluginNotRemovable)"
        ${Else}
            StrCpy $R9 "$(SettingsNotGivenBack)"
        ${EndIf}
        ${If} $1 == 1
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$R9" /SD IDCANCEL IDRETRY retry
        ${Else}
            MessageBox MB_OK|MB_ICONSTOP "$R9" /SD IDOK
        ${EndIf}
        Call un.Tell
        SetErrorLevel $0
        Abort "$(NothingRemoved)"
    ${EndIf}
    ini_helper::RemoveInstall $EntryKey $INSTDIR
    StrCpy $R9 $SettingsBack
    Call un.Tell
SectionEnd
