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
;      settings were left alone: the running player reads them only when it starts again, and
;      writes the plug-in's settings when its Preferences close (not at exit)
;   6  the plug-in is installed (removed), but winamp.ini could not be written (in use by
;      another program, UTF-16, a folder, ...): it was left as it was
;   7  the plug-in is installed, but its uninstaller or uninstall entry could not be written
;   8  the player's settings could not be found (paths.ini or winamp.ini unreadable, a path
;      too long, a value that is no text in its encoding): nothing was written
;   9  no folder was taken: a /D= that NSIS did not take (quoted, relative, a drive's root), or,
;      silently, a folder without Winamp.exe that /D= did not give (a stale record, the
;      default): nothing was written
;  10  the plug-in is installed (removed), but winamp.ini is read-only: it was left as it was
;  11  a link (a reparse point) is at the plug-in's name: it was left as it was, nothing else
;      changed
; Each failure is said in a message box (none when silent), in the details, and as a line on
; the installer's standard error, where a script that runs it finds it.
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
!insertmacro Require BANDVIEW     ; bandview.exe, the bands in a window
!insertmacro Require ICON         ; the plug-in's icon
!insertmacro Require OUTFILE

!define PUBLISHER "Quorvantis"
!define UNINSTALLER "${PRODUCT}-uninstall.exe" ; beside the plug-in
!define BANDVIEW_FILE "bandview.exe"           ; beside the uninstaller
!define UNINSTALL_ROOT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
; Each player folder has an entry of its own: ${PRODUCT}-<hash of the folder> (install_entry.h).
; The entry of the earlier single-entry scheme, ${PRODUCT}, is taken over by an install into its
; folder.
!define LEGACY_KEY "${UNINSTALL_ROOT}\${PRODUCT}"
; Where Winamp's own installer records its folder.
!define WINAMP_KEY "Software\Winamp"
!define WINAMP_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp"
!define WINAMP_SECTION "Winamp" ; of winamp.ini

!define EXIT_PLUGIN_IN_USE 3
!define EXIT_PLUGIN_NOT_WRITTEN 4
!define EXIT_PLAYER_RUNNING 5
!define EXIT_SETTINGS_NOT_WRITTEN 6
!define EXIT_NOT_REGISTERED 7
!define EXIT_SETTINGS_NOT_FOUND 8
!define EXIT_FOLDER_NOT_TAKEN 9
; FindPlayerSettings' results (settings/player_settings.h, SettingsResult)
!define SETTINGS_WINAMP_INI_UNREADABLE 7
!define SETTINGS_WINAMP_INI_UTF16 8
!define EXIT_SETTINGS_READ_ONLY 10
!define EXIT_PLUGIN_IS_LINK 11

; Win32 values (winbase.h, winerror.h, tlhelp32.h); the errors ini_helper.dll returns.
!define ERROR_ACCESS_DENIED 5
!define ERROR_SHARING_VIOLATION 32
!define ERROR_LOCK_VIOLATION 33
!define ERROR_DIRECTORY 267
!define ERROR_DIRECTORY_NOT_SUPPORTED 336
!define ERROR_NO_UNICODE_TRANSLATION 1113
!define ERROR_UNSUPPORTED_TYPE 1630
!define ERROR_REPARSE_POINT_ENCOUNTERED 4395
!define ERROR_FILE_READ_ONLY 6009
!define FORMAT_MESSAGE_FROM_SYSTEM 0x1000
!define FORMAT_MESSAGE_IGNORE_INSERTS 0x200
!define STD_ERROR_HANDLE -12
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

Var PluginDir   ; where the player looks for visualization plug-ins
Var IniPath     ; the winamp.ini the player reads
Var FinishNote  ; what the finish page says of the player's settings
Var PathsNote   ; and of a relative path of the player's (DescribePlayerSettingsNote), or ""
Var EntryKey    ; this player folder's uninstall entry, under HKLM
Var MadeFolder  ; MakeFolder's result: the highest level it made, or "" where none
Var Registered  ; 1 once the uninstaller and its entry are written
Var Shortcut    ; the Start menu's shortcut to bandview of this install
Var Cause       ; DescribeFileError's result: what went wrong with a file, in the user's words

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
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!define MUI_FINISHPAGE_RUN "$PluginDir\${BANDVIEW_FILE}"
!define MUI_FINISHPAGE_RUN_TEXT "$(OpenBandview)"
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
LangString FinishText ${LANG_ENGLISH} "The plug-in is installed in$\r$\n$PluginDir$\r$\n$\r$\nIn Winamp it is listed as $\"Quorvantis vis-plugin for WinAmp2$\" under Options > Preferences > Plug-ins > Visualization.$FinishNote$PathsNote"
LangString FinishText ${LANG_RUSSIAN} "Плагин установлен в папку$\r$\n$PluginDir$\r$\n$\r$\nВ Winamp он называется $\"Quorvantis vis-plugin for WinAmp2$\" и находится в разделе Options > Preferences > Plug-ins > Visualization.$FinishNote$PathsNote"
LangString OpenBandview ${LANG_ENGLISH} "Show the levels in Quorvantis bands"
LangString OpenBandview ${LANG_RUSSIAN} "Показать уровни в окне $\"Полосы Quorvantis$\""
LangString ShortcutName ${LANG_ENGLISH} "Quorvantis bands"
LangString ShortcutName ${LANG_RUSSIAN} "Полосы Quorvantis"
LangString BandviewInUse ${LANG_ENGLISH} "$1 cannot be replaced: $Cause (Quorvantis bands may be open).$\r$\n$\r$\nClose it and click Retry, or click Cancel to keep the one there."
LangString BandviewInUse ${LANG_RUSSIAN} "Нельзя заменить $1: $Cause (возможно, открыто окно $\"Полосы Quorvantis$\").$\r$\n$\r$\nЗакройте его и нажмите $\"Повтор$\" или нажмите $\"Отмена$\", чтобы оставить прежний файл."
LangString SettingsChanged ${LANG_ENGLISH} "$\r$\n$\r$\nIt is Winamp's visualization plug-in now and starts whenever music plays: Setup set that in Winamp's settings file$\r$\n$IniPath"
LangString SettingsChanged ${LANG_RUSSIAN} "$\r$\n$\r$\nТеперь это плагин визуализации Winamp, и он запускается при проигрывании музыки: так указано в файле настроек Winamp$\r$\n$IniPath"
LangString SettingsUnticked ${LANG_ENGLISH} "$\r$\n$\r$\nWinamp's settings were left as they are, as you chose."
LangString SettingsUnticked ${LANG_RUSSIAN} "$\r$\n$\r$\nНастройки Winamp оставлены как есть, как вы выбрали."
LangString SettingsLeftAlone ${LANG_ENGLISH} "Winamp is running: its settings were left as they are."
LangString SettingsLeftAlone ${LANG_RUSSIAN} "Winamp запущен: его настройки оставлены как есть."
LangString SettingsRunning ${LANG_ENGLISH} "$\r$\n$\r$\nWinamp was running, so its settings were left as they are."
LangString SettingsRunning ${LANG_RUSSIAN} "$\r$\n$\r$\nWinamp был запущен, поэтому его настройки оставлены как есть."
LangString SettingsUnwritable ${LANG_ENGLISH} "$\r$\n$\r$\nWinamp's settings were left as they are: $Cause."
LangString SettingsUnwritable ${LANG_RUSSIAN} "$\r$\n$\r$\nНастройки Winamp оставлены как есть: $Cause."
LangString SettingsByHand ${LANG_ENGLISH} " To start the plug-in whenever music plays, choose it in Winamp, tick $\"Autoexecute visualization plug-in on play$\" and untick $\"Disable builtin visualization when visualization plug-in active$\"."
LangString SettingsByHand ${LANG_RUSSIAN} " Чтобы плагин запускался при проигрывании музыки, выберите его в Winamp, поставьте отметку $\"Autoexecute visualization plug-in on play$\" и уберите отметку $\"Disable builtin visualization when visualization plug-in active$\"."
LangString DirectoryLabel ${LANG_ENGLISH} "Winamp folder"
LangString DirectoryLabel ${LANG_RUSSIAN} "Папка Winamp"
LangString ComponentsText ${LANG_ENGLISH} "The second item makes the plug-in Winamp's visualization plug-in and starts it whenever music plays. The uninstaller puts these settings back."
LangString ComponentsText ${LANG_RUSSIAN} "Второй пункт выбирает плагин в настройках Winamp и запускает его при проигрывании музыки. Программа удаления вернёт эти настройки."
LangString SecPlugin ${LANG_ENGLISH} "Quorvantis plug-in (${PLUGIN_FILE})"
LangString SecPlugin ${LANG_RUSSIAN} "Плагин Quorvantis (${PLUGIN_FILE})"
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
LangString FolderNotMade ${LANG_ENGLISH} "The folder $PluginDir could not be made."
LangString FolderNotMade ${LANG_RUSSIAN} "Не удалось создать папку $PluginDir."
LangString PlayerRunning ${LANG_ENGLISH} "Winamp is running. It reads its settings only when it starts, and writes these when its Preferences close, so they cannot be changed now.$\r$\n$\r$\nClose Winamp and click Retry, or click Cancel to leave Winamp's settings as they are."
LangString PlayerRunning ${LANG_RUSSIAN} "Winamp запущен. Свои настройки он читает только при запуске, а эти записывает при закрытии окна Preferences, поэтому изменить их сейчас нельзя.$\r$\n$\r$\nЗакройте Winamp и нажмите $\"Повтор$\" или нажмите $\"Отмена$\", чтобы оставить настройки Winamp как есть."
LangString SettingsNotWritten ${LANG_ENGLISH} "Winamp's settings were not changed: $Cause."
LangString SettingsNotWritten ${LANG_RUSSIAN} "Настройки Winamp не изменены: $Cause."
LangString NotRegistered ${LANG_ENGLISH} "The uninstaller or its entry could not be written: $Cause."
LangString NotRegistered ${LANG_RUSSIAN} "Не удалось записать программу удаления или её запись в системе: $Cause."
LangString CauseReadOnly ${LANG_ENGLISH} "$1 is read-only"
LangString CauseReadOnly ${LANG_RUSSIAN} "файл $1 доступен только для чтения"
LangString CauseInUse ${LANG_ENGLISH} "$1 is in use by another program"
LangString CauseInUse ${LANG_RUSSIAN} "файл $1 занят другой программой"
LangString CauseUtf16 ${LANG_ENGLISH} "$1 is UTF-16 text, which Setup does not change"
LangString CauseUtf16 ${LANG_RUSSIAN} "файл $1 записан в UTF-16, такие файлы программа установки не меняет"
LangString CauseFolder ${LANG_ENGLISH} "$1 is a folder, not a file"
LangString CauseFolder ${LANG_RUSSIAN} "$1 — папка, а не файл"
LangString CauseLink ${LANG_ENGLISH} "$1 is a link to another file, which Setup does not write through"
LangString CauseLink ${LANG_RUSSIAN} "$1 — ссылка на другой файл, а через ссылки программа установки не пишет"
LangString CauseDenied ${LANG_ENGLISH} "you may not write $1 (access is denied)"
LangString CauseDenied ${LANG_RUSSIAN} "нет прав на запись файла $1"
LangString CauseCodePage ${LANG_ENGLISH} "$1 cannot hold these settings in the system's code page"
LangString CauseCodePage ${LANG_RUSSIAN} "в кодировке системы эти настройки нельзя записать в файл $1"
LangString CauseOther ${LANG_ENGLISH} "$1: $2"
LangString CauseOther ${LANG_RUSSIAN} "$1: $2"
LangString DirNotTaken ${LANG_ENGLISH} "Setup did not take the folder given with /D=: it takes /D= only as the last option, unquoted (also with spaces), with a full path that is not a drive's root, such as /D=C:\Program Files\Winamp. Nothing was installed."
LangString DirNotTaken ${LANG_RUSSIAN} "Папка, указанная в /D=, не принята: /D= должен стоять последним, без кавычек (даже с пробелами), с полным путём, который не является корнем диска, например /D=C:\Program Files\Winamp. Ничего не установлено."
LangString NoPlayerSilent ${LANG_ENGLISH} "There is no Winamp.exe in $INSTDIR, so Setup did not install there. To install into that folder all the same, give it with /D=. Nothing was installed."
LangString NoPlayerSilent ${LANG_RUSSIAN} "В папке $INSTDIR нет Winamp.exe, поэтому программа установки туда не устанавливает. Чтобы всё же установить туда, укажите папку в /D=. Ничего не установлено."
LangString SettingsNotFound ${LANG_ENGLISH} "Winamp's settings could not be found, so nothing was installed:$\r$\n$R9"
LangString SettingsNotFound ${LANG_RUSSIAN} "Не удалось найти настройки Winamp, поэтому ничего не установлено:$\r$\n$R9"
LangString PluginKept ${LANG_ENGLISH} "Cancelled: the plug-in file is in use or read-only and was left as it was."
LangString PluginKept ${LANG_RUSSIAN} "Отменено: файл плагина занят или доступен только для чтения и оставлен как был."
LangString PluginNotWrittenKept ${LANG_ENGLISH} "Cancelled: the plug-in could not be written, nothing was changed."
LangString PluginNotWrittenKept ${LANG_RUSSIAN} "Отменено: плагин не удалось записать, ничего не изменено."
LangString PluginNotRemoved ${LANG_ENGLISH} "Cancelled: $INSTDIR\${PLUGIN_FILE} is in use and was left in place."
LangString PluginNotRemoved ${LANG_RUSSIAN} "Отменено: $INSTDIR\${PLUGIN_FILE} занят и оставлен на месте."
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

    ; A running player reads winamp.ini only when it starts again, and writes the plug-in's
    ; settings (visplugin_name, visplugin_num, visplugin_autoexec, disvis) back when its
    ; Preferences close, over what was changed meanwhile: it must be closed first.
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

    ; $Cause: what went wrong with the file $1 (ini_helper.dll's or Windows' error $0), in the
    ; user's words.
    Function ${un}DescribeFileError
        ${If} $0 == ${ERROR_FILE_READ_ONLY}
            StrCpy $Cause "$(CauseReadOnly)"
        ${ElseIf} $0 == ${ERROR_SHARING_VIOLATION}
        ${OrIf} $0 == ${ERROR_LOCK_VIOLATION}
            StrCpy $Cause "$(CauseInUse)"
        ${ElseIf} $0 == ${ERROR_UNSUPPORTED_TYPE}
            StrCpy $Cause "$(CauseUtf16)"
        ${ElseIf} $0 == ${ERROR_DIRECTORY_NOT_SUPPORTED}
        ${OrIf} $0 == ${ERROR_DIRECTORY}
            StrCpy $Cause "$(CauseFolder)"
        ${ElseIf} $0 == ${ERROR_REPARSE_POINT_ENCOUNTERED}
            StrCpy $Cause "$(CauseLink)"
        ${ElseIf} $0 == ${ERROR_ACCESS_DENIED}
            StrCpy $Cause "$(CauseDenied)"
        ${ElseIf} $0 == ${ERROR_NO_UNICODE_TRANSLATION}
            StrCpy $Cause "$(CauseCodePage)"
        ${Else}
            ; Windows' own words for it, in the system's language
            Push $2
            Push $3
            System::Call 'kernel32::FormatMessageW(i ${FORMAT_MESSAGE_FROM_SYSTEM}|${FORMAT_MESSAGE_IGNORE_INSERTS}, p 0, i r0, i 0, w .r2, i ${NSIS_MAX_STRLEN}, p 0) i .r3'
            ${Do} ; without the line end and the full stop it ends with
                StrCpy $3 $2 1 -1
                ${If} $3 != "$\r"
                ${AndIf} $3 != "$\n"
                ${AndIf} $3 != "."
                    ${ExitDo}
                ${EndIf}
                StrCpy $2 $2 -1
            ${Loop}
            ${If} $2 == ""
                StrCpy $2 "Windows error $0"
            ${EndIf}
            StrCpy $Cause "$(CauseOther)"
            Pop $3
            Pop $2
        ${EndIf}
    FunctionEnd

    ; $R9 as a line, in UTF-8, on standard error where there is one: the installer's log for a
    ; script that runs it (a GUI program has none of its own, but inherits its caller's).
    Function ${un}LogLine
        Push $0
        Push $1
        Push $2
        Push $3
        System::Call 'kernel32::GetStdHandle(i ${STD_ERROR_HANDLE}) p .r0'
        ${If} $0 P<> 0
        ${AndIf} $0 P<> -1
            ; UTF-8 bytes of the line, then the line end; the line goes as data (r3), since a
            ; quote in it would end a string written into the call
            StrCpy $3 "$R9$\r$\n"
            System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r3, i -1, p 0, i 0, p 0, p 0) i .r1'
            System::Alloc $1
            Pop $2
            System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r3, i -1, p r2, i r1, p 0, p 0)'
            IntOp $1 $1 - 1 ; without the terminating zero
            System::Call 'kernel32::WriteFile(p r0, p r2, i r1, *i 0, p 0)'
            System::Free $2
        ${EndIf}
        Pop $3
        Pop $2
        Pop $1
        Pop $0
    FunctionEnd

    ; The product's uninstall entries: $R6 the one whose plug-in is in the folder $R5 ("" where
    ; none is), $R7 how many there are for other folders.
    Function ${un}ScanEntries
        Push $1
        Push $2
        Push $3
        Push $4
        StrCpy $R6 ""
        StrCpy $R7 0
        StrLen $3 "${PRODUCT}"
        StrCpy $1 0
        ${Do}
            EnumRegKey $2 HKLM "${UNINSTALL_ROOT}" $1
            ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
            IntOp $1 $1 + 1
            StrCpy $4 $2 $3
            ${If} $4 == "${PRODUCT}"
                ReadRegStr $4 HKLM "${UNINSTALL_ROOT}\$2" "InstallLocation"
                ${If} $4 == $R5
                ${AndIf} $R6 == ""
                    StrCpy $R6 "${UNINSTALL_ROOT}\$2"
                ${ElseIf} $4 != ""
                    IntOp $R7 $R7 + 1
                ${EndIf}
            ${EndIf}
        ${Loop}
        Pop $4
        Pop $3
        Pop $2
        Pop $1
    FunctionEnd

    ; ini_helper.dll into the plug-ins folder of this run, once (each call unloads it again).
    Function ${un}ExtractHelper
        InitPluginsDir
        ${IfNot} ${FileExists} "$PLUGINSDIR\ini_helper.dll"
            File "/oname=$PLUGINSDIR\ini_helper.dll" "${INI_HELPER}"
        ${EndIf}
    FunctionEnd

    ; Makes the folder $0 with every level above it that is missing. $MadeFolder: the highest
    ; level made ("" where $0 was there), for the uninstaller to remove again; the error flag
    ; is set when the folder could not be made.
    Function ${un}MakeFolder
        Push $1
        StrCpy $MadeFolder ""
        StrCpy $1 $0
        ${DoUntil} ${FileExists} "$1\*.*"
            StrCpy $MadeFolder $1
            ${GetParent} $1 $1
            ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
        ${Loop}
        Pop $1
        ClearErrors
        ${If} $MadeFolder != ""
            CreateDirectory $0
        ${EndIf}
    FunctionEnd

    ; Removes the folder $0 and each level above it up to $1, a level MakeFolder made, as long
    ; as each is empty; nothing where $1 is "" or no level of $0.
    Function ${un}RemoveMadeFolders
        Push $2
        Push $3
        StrLen $2 $1
        StrCpy $3 $0 $2
        ${If} $1 != ""
        ${AndIf} $3 == $1
            ${Do}
                ClearErrors
                RMDir $0
                ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
                ${IfThen} $0 == $1 ${|} ${ExitDo} ${|}
                ${GetParent} $0 $0
            ${LoopUntil} $0 == ""
        ${EndIf}
        Pop $3
        Pop $2
    FunctionEnd
!macroend
!insertmacro SharedFunctions ""
!insertmacro SharedFunctions "un."

;--------------------------------------------------------------------------------------------
; Installer

!macro AppendSetting KEY VALUE
    StrCpy $2 "$2${KEY}=${VALUE}$\n"
!macroend

; Applies the edits in $2 (one per line, "key=value" or "key" to remove) to [Winamp] of
; $IniPath, changing no other byte of the file. $0 = 0, or the Windows error.
Function EditWinampIni
    Call ExtractHelper
    System::Call '"$PLUGINSDIR\ini_helper.dll"::EditIni(w "$IniPath", w "${WINAMP_SECTION}", w r2) i .r0 ?cu'
FunctionEnd

Section "$(SecPlugin)" SecPlugin
    SectionIn RO
    Call FindPlayerSettings
    Call MakePluginDir
    ; Extracted into this run's own folder first: ReplacePluginFile puts it in place.
    SetErrorLevel ${EXIT_PLUGIN_NOT_WRITTEN} ; should File stop the installation
    File "/oname=$PLUGINSDIR\${PLUGIN_FILE}" "${PLUGIN_DLL}"
    Call ReplacePluginFile
    Call RegisterUninstaller
    Call InstallBandview
    StrCpy $FinishNote "$(SettingsUnticked)$(SettingsByHand)" ; unless the next section runs
SectionEnd

Section "$(SecSettings)" SecSettings
    ; Without an uninstaller to give them back, the settings are not changed.
    ${If} $Registered != 1
        StrCpy $FinishNote "$(SettingsByHand)"
        Return
    ${EndIf}
    Call WaitForPlayerToClose
    ${If} $0 == 0
        DetailPrint "$(SettingsLeftAlone)"
        StrCpy $FinishNote "$(SettingsRunning)$(SettingsByHand)"
        SetErrorLevel ${EXIT_PLAYER_RUNNING}
        Return
    ${EndIf}
    StrCpy $2 ""
    !insertmacro ForEachSetting AppendSetting
    ; What the lines were, byte for byte, for the uninstaller; an earlier install's record of the
    ; same file stands where the file still holds what that install set.
    System::Call '"$PLUGINSDIR\ini_helper.dll"::SaveIniLines(w "$IniPath", w "${WINAMP_SECTION}", w r2, w "$EntryKey") i .r0 ?cu'
    ${If} $0 <> 0
        Call SettingsFailed
        Return
    ${EndIf}
    ReadRegStr $0 HKLM $EntryKey "SettingsFile"
    ${If} $0 != $IniPath
        DeleteRegValue HKLM $EntryKey "CreatedSettingsFile"
        DeleteRegValue HKLM $EntryKey "MadeSettingsFolder"
    ${EndIf}
    ${IfNot} ${FileExists} $IniPath
        WriteRegDWORD HKLM $EntryKey "CreatedSettingsFile" 1
        ; and its folder, where the player has not run yet (%APPDATA%\Winamp)
        ${GetParent} $IniPath $0
        Call MakeFolder
        ${If} $MadeFolder != ""
            WriteRegStr HKLM $EntryKey "MadeSettingsFolder" $MadeFolder
        ${EndIf}
    ${EndIf}
    WriteRegStr HKLM $EntryKey "SettingsFile" $IniPath
    Call EditWinampIni
    ${If} $0 <> 0
        Call SettingsFailed
        Return
    ${EndIf}
    StrCpy $FinishNote "$(SettingsChanged)"
    DetailPrint $IniPath
SectionEnd

; winamp.ini was left as it was, for the reason in $0: said, and what to set by hand on the
; finish page.
Function SettingsFailed
    StrCpy $1 $IniPath
    Call DescribeFileError
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(SettingsNotWritten)" /SD IDOK
    DetailPrint "$(SettingsNotWritten)"
    StrCpy $R9 "$(SettingsNotWritten)"
    Call LogLine
    StrCpy $FinishNote "$(SettingsUnwritable)$(SettingsByHand)"
    ${If} $0 == ${ERROR_FILE_READ_ONLY}
        SetErrorLevel ${EXIT_SETTINGS_READ_ONLY}
    ${Else}
        SetErrorLevel ${EXIT_SETTINGS_NOT_WRITTEN}
    ${EndIf}
FunctionEnd

; The folder: /D= when given (NSIS has put it in $INSTDIR), else where Winamp's installer
; recorded it (settings/player_location.h), else the usual default. A /D= that NSIS did not take
; stops the installer: it would install elsewhere. Silently, a folder without the player is
; taken only from /D=: no one is there to be asked.
Var GivenFolder ; 1 when /D= gave the folder
Function .onInit
    StrCpy $GivenFolder 0
    ${If} $INSTDIR != ""
        StrCpy $GivenFolder 1
    ${Else}
        ; NSIS takes /D= only as the last option, unquoted, with a full path that is no root.
        StrCpy $1 0
        ${Do}
            StrCpy $0 $CMDLINE 3 $1
            ${IfThen} $0 == "" ${|} ${ExitDo} ${|}
            ${If} $0 == "/D=" ; either case
                StrCpy $R9 "$(DirNotTaken)"
                Call RefuseFolder
            ${EndIf}
            IntOp $1 $1 + 1
        ${Loop}
        Call ExtractHelper
        ReadRegStr $0 HKCU "${WINAMP_KEY}" ""
        ReadRegStr $1 HKLM "${WINAMP_UNINSTALL_KEY}" "UninstallString"
        System::Call '"$PLUGINSDIR\ini_helper.dll"::FindPlayerFolder(w r0, w r1, w .r2, i ${NSIS_MAX_STRLEN}, *i .r3) i .r4 ?cu'
        ${If} $4 <> 0
            StrCpy $INSTDIR $2
        ${EndIf}
    ${EndIf}
    ${If} $INSTDIR == ""
        StrCpy $INSTDIR "$PROGRAMFILES\Winamp"
    ${EndIf}
    StrCpy $0 $INSTDIR 1 -1
    ${If} $0 == "\"
        StrCpy $INSTDIR $INSTDIR -1
    ${EndIf}
    ${If} ${Silent}
    ${AndIf} $GivenFolder == 0
    ${AndIfNot} ${FileExists} "$INSTDIR\Winamp.exe"
        StrCpy $R9 "$(NoPlayerSilent)"
        Call RefuseFolder
    ${EndIf}
FunctionEnd

; Stops the installer before anything is written, saying $R9.
Function RefuseFolder
    MessageBox MB_OK|MB_ICONSTOP "$R9" /SD IDOK
    Call LogLine
    SetErrorLevel ${EXIT_FOLDER_NOT_TAKEN}
    Abort
FunctionEnd

; The finish page's checkbox at the page's foot and its text down to it: MUI keeps the text
; to a few lines above the checkbox, and the settings' note would be cut off.
!define SWP_NOSIZE 0x1
!define SWP_NOMOVE 0x2
!define SWP_NOZORDER 0x4
!define SWP_NOACTIVATE 0x10
Function FinishShow
    System::Call '*(i, i, i, i) p .r0' ; a RECT
    System::Call 'user32::GetWindowRect(p $mui.FinishPage.Text, p r0)'
    System::Call 'user32::MapWindowPoints(p 0, p $mui.FinishPage, p r0, i 2)'
    System::Call '*$0(i .r1, i .r2, i .r3, i)' ; the text's left, top, right
    System::Call 'user32::GetWindowRect(p $mui.FinishPage.Run, p r0)'
    System::Call 'user32::MapWindowPoints(p 0, p $mui.FinishPage, p r0, i 2)'
    System::Call '*$0(i .r5, i .r6, i, i .r8)' ; the checkbox's left, top, bottom
    System::Call 'user32::GetClientRect(p $mui.FinishPage, p r0)'
    System::Call '*$0(i, i, i, i .r9)' ; the page's height
    System::Free $0
    IntOp $4 $8 - $6 ; the checkbox's height
    IntOp $6 $9 - $4 ; its new top
    IntOp $6 $6 - $4
    System::Call 'user32::SetWindowPos(p $mui.FinishPage.Run, p 0, i r5, i r6, i 0, i 0, i ${SWP_NOSIZE}|${SWP_NOZORDER}|${SWP_NOACTIVATE})'
    IntOp $3 $3 - $1 ; the text's width
    IntOp $4 $6 - $2 ; its height, down to the checkbox
    System::Call 'user32::SetWindowPos(p $mui.FinishPage.Text, p 0, i 0, i 0, i r3, i r4, i ${SWP_NOMOVE}|${SWP_NOZORDER}|${SWP_NOACTIVATE})'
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
; vis plug-ins from, found as the player finds them (settings/player_settings.h); and
; $EntryKey, the folder's uninstall entry. Settings that cannot be found stop the installation
; before anything is written.
Function FindPlayerSettings
    Call ExtractHelper
    System::Call '"$PLUGINSDIR\ini_helper.dll"::FindPlayerSettings(w "$INSTDIR", w .r1, w .r2, w .R9, i ${NSIS_MAX_STRLEN}) i .r0 ?cu'
    ; A winamp.ini the player could not read either (locked, a folder) leaves it with its
    ; default vis folder; one in UTF-16 is not edited. The settings section then says why.
    ${If} $0 == ${SETTINGS_WINAMP_INI_UNREADABLE}
    ${OrIf} $0 == ${SETTINGS_WINAMP_INI_UTF16}
        DetailPrint $R9
        StrCpy $0 0
        StrCpy $2 "$INSTDIR\Plugins"
    ${EndIf}
    ${If} $0 <> 0
        ; the same line in the pages' language
        System::Call '"$PLUGINSDIR\ini_helper.dll"::DescribePlayerSettings(w "$INSTDIR", i $LANGUAGE, w .R9, i ${NSIS_MAX_STRLEN}) i .r0 ?cu'
        MessageBox MB_OK|MB_ICONSTOP "$(SettingsNotFound)" /SD IDOK
        DetailPrint "$(SettingsNotFound)"
        StrCpy $R8 $R9 ; the cause alone, for the status line
        StrCpy $R9 "$(SettingsNotFound)"
        Call LogLine
        SetErrorLevel ${EXIT_SETTINGS_NOT_FOUND}
        Abort $R8
    ${EndIf}
    StrCpy $IniPath $1
    StrCpy $PluginDir $2
    ; A relative inidir or VISDir leads where the player's working folder is: taken here from
    ; its own folder, and said in the details, on standard error and on the finish page.
    StrCpy $PathsNote ""
    StrCpy $1 $INSTDIR
    System::Call '"$PLUGINSDIR\ini_helper.dll"::DescribePlayerSettingsNote(w r1, i $LANGUAGE, w .R9, i ${NSIS_MAX_STRLEN}) i .r0 ?cu'
    ${If} $0 <> 0
        DetailPrint $R9
        Call LogLine
        StrCpy $PathsNote "$\r$\n$\r$\n$R9."
    ${EndIf}
    System::Call '"$PLUGINSDIR\ini_helper.dll"::PlayerEntryHash(w "$INSTDIR", w .r1, i ${NSIS_MAX_STRLEN}) i .r0 ?cu'
    StrCpy $EntryKey "${UNINSTALL_ROOT}\${PRODUCT}-$1"
FunctionEnd

; The vis folder, made where missing: a VisDir that names no folder yet is still where the
; player looks.
Var MadePluginFolder ; the highest level of it this install made, or ""
Function MakePluginDir
    StrCpy $0 $PluginDir
    Call MakeFolder
    ${If} ${Errors}
        MessageBox MB_OK|MB_ICONSTOP "$(FolderNotMade)" /SD IDOK
        SetErrorLevel ${EXIT_PLUGIN_NOT_WRITTEN}
        Abort "$(FolderNotMade)"
    ${EndIf}
    StrCpy $MadePluginFolder $MadeFolder
FunctionEnd

; Puts the plug-in, extracted into $PLUGINSDIR, in place of the earlier file in one step
; (ini_helper's PlaceFile: a name of its own beside it, made anew, then one rename). A file the
; player holds cannot be replaced (Windows and Wine both refuse the rename), so the earlier file
; is either kept whole or replaced whole. A read-only file is refused, since a privileged process
; may be let to replace it (Wine run as root is), and so is a link at its name.
Function ReplacePluginFile
    retry:
    System::Call '"$PLUGINSDIR\ini_helper.dll"::PlaceFile(w "$PLUGINSDIR\${PLUGIN_FILE}", w "$PluginDir\${PLUGIN_FILE}") i .r0 ?cu'
    ${If} $0 <> 0
        StrCpy $1 "$PluginDir\${PLUGIN_FILE}"
        Call DescribeFileError
        ${If} $0 == ${ERROR_ACCESS_DENIED}
        ${OrIf} $0 == ${ERROR_SHARING_VIOLATION}
        ${OrIf} $0 == ${ERROR_FILE_READ_ONLY}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(PluginInUse)" /SD IDCANCEL IDRETRY retry
            StrCpy $R9 "$(PluginInUse)"
            StrCpy $3 ${EXIT_PLUGIN_IN_USE}
            StrCpy $4 "$(PluginKept)"
        ${ElseIf} $0 == ${ERROR_REPARSE_POINT_ENCOUNTERED}
            MessageBox MB_OK|MB_ICONSTOP "$(PluginIsLink)" /SD IDOK
            StrCpy $R9 "$(PluginIsLink)"
            StrCpy $3 ${EXIT_PLUGIN_IS_LINK}
            StrCpy $4 "$(PluginIsLink)"
        ${Else}
            MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$(PluginNotWritten)" /SD IDCANCEL IDRETRY retry
            StrCpy $R9 "$(PluginNotWritten)"
            StrCpy $3 ${EXIT_PLUGIN_NOT_WRITTEN}
            StrCpy $4 "$(PluginNotWrittenKept)"
        ${EndIf}
        DetailPrint $R9
        Call LogLine
        StrCpy $0 $PluginDir
        StrCpy $1 $MadePluginFolder
        Call RemoveMadeFolders
        SetErrorLevel $3
        Abort $4
    ${EndIf}
    SetErrorLevel 0
    DetailPrint "$PluginDir\${PLUGIN_FILE}"
FunctionEnd

; bandview.exe beside the uninstaller, put in place as the plug-in is, and a Start menu shortcut
; to it for every user (the install is the machine's). Each install has a shortcut of its own,
; recorded in its entry so that its uninstaller takes exactly that one: "Quorvantis bands" while
; no other player folder has an install, else named for this player's folder as well. A
; bandview that is open cannot be replaced: the user may keep the one there.
Function InstallBandview
    ${If} $Registered != 1
        Return
    ${EndIf}
    File "/oname=$PLUGINSDIR\${BANDVIEW_FILE}" "${BANDVIEW}"
    StrCpy $1 "$PluginDir\${BANDVIEW_FILE}"
    retry:
    System::Call '"$PLUGINSDIR\ini_helper.dll"::PlaceFile(w "$PLUGINSDIR\${BANDVIEW_FILE}", w r1) i .r0 ?cu'
    ${If} $0 <> 0
        Call DescribeFileError
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(BandviewInUse)" /SD IDCANCEL IDRETRY retry
        DetailPrint "$(BandviewInUse)"
    ${EndIf}
    ${IfNot} ${FileExists} $1
        Return
    ${EndIf}
    SetShellVarContext all
    ReadRegStr $Shortcut HKLM $EntryKey "Shortcut"
    ${If} $Shortcut == ""
        StrCpy $R5 $PluginDir
        Call ScanEntries
        StrCpy $0 "$(ShortcutName)"
        ${If} $R7 > 0
            ${GetFileName} $INSTDIR $2
            StrCpy $0 "$0 ($2)"
        ${EndIf}
        StrCpy $Shortcut "$SMPROGRAMS\$0.lnk"
        StrCpy $2 1
        ${DoWhile} ${FileExists} $Shortcut
            IntOp $2 $2 + 1
            StrCpy $Shortcut "$SMPROGRAMS\$0 $2.lnk"
        ${Loop}
    ${EndIf}
    ClearErrors
    CreateShortCut $Shortcut $1 "" $1 0
    ${IfNot} ${Errors}
        WriteRegStr HKLM $EntryKey "Shortcut" $Shortcut
        DetailPrint $Shortcut
    ${EndIf}
FunctionEnd

; What the entry of the single-entry scheme recorded, taken over into this folder's entry.
!macro TakeOverPrevious KEY VALUE
    ClearErrors
    ReadRegStr $1 HKLM "${LEGACY_KEY}" "Previous_${KEY}"
    ${IfNot} ${Errors}
        WriteRegStr HKLM $EntryKey "Previous_${KEY}" $1
    ${EndIf}
!macroend

; An entry of the single-entry scheme for this plug-in folder becomes this folder's: its
; uninstaller is about to be replaced by this one.
Function TakeOverLegacyEntry
    ReadRegStr $0 HKLM "${LEGACY_KEY}" "InstallLocation"
    ${If} $0 == ""
    ${OrIf} $0 != $PluginDir
        Return
    ${EndIf}
    ReadRegStr $0 HKLM $EntryKey "InstallLocation"
    ${If} $0 == ""
        !insertmacro ForEachSetting TakeOverPrevious
        ReadRegStr $0 HKLM "${LEGACY_KEY}" "SettingsFile"
        ${If} $0 != ""
            WriteRegStr HKLM $EntryKey "SettingsFile" $0
        ${EndIf}
        ReadRegDWORD $0 HKLM "${LEGACY_KEY}" "CreatedSettingsFile"
        ${If} $0 == 1
            WriteRegDWORD HKLM $EntryKey "CreatedSettingsFile" 1
        ${EndIf}
        ; It marked the player's folder or the Plugins folder in it as made.
        ReadRegDWORD $0 HKLM "${LEGACY_KEY}" "CreatedPlayerFolder"
        ReadRegDWORD $1 HKLM "${LEGACY_KEY}" "CreatedPluginFolder"
        ReadRegStr $2 HKLM "${LEGACY_KEY}" "PlayerFolder"
        ${If} $0 == 1
        ${AndIf} $2 != ""
            StrCpy $MadePluginFolder $2
        ${ElseIf} $1 == 1
            StrCpy $MadePluginFolder $PluginDir
        ${EndIf}
    ${EndIf}
    DeleteRegKey HKLM "${LEGACY_KEY}"
FunctionEnd

; The uninstaller beside the plug-in and this player folder's entry. An install into a folder
; that has one keeps what it recorded.
Function RegisterUninstaller
    Call TakeOverLegacyEntry
    StrCpy $Registered 0
    ; Written into this run's own folder, then put in place as the plug-in is.
    WriteUninstaller "$PLUGINSDIR\${UNINSTALLER}"
    System::Call '"$PLUGINSDIR\ini_helper.dll"::PlaceFile(w "$PLUGINSDIR\${UNINSTALLER}", w "$PluginDir\${UNINSTALLER}") i .r0 ?cu'
    ${If} $0 <> 0
        StrCpy $1 "$PluginDir\${UNINSTALLER}"
        Call DescribeFileError
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(NotRegistered)" /SD IDOK
        DetailPrint "$(NotRegistered)"
        StrCpy $R9 "$(NotRegistered)"
        Call LogLine
        SetErrorLevel ${EXIT_NOT_REGISTERED}
        Return
    ${EndIf}
    ClearErrors
    WriteRegStr HKLM $EntryKey "DisplayName" "${PRODUCT} ($INSTDIR)"
    WriteRegStr HKLM $EntryKey "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM $EntryKey "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM $EntryKey "DisplayIcon" "$PluginDir\${PLUGIN_FILE},0"
    WriteRegStr HKLM $EntryKey "InstallLocation" "$PluginDir"
    WriteRegStr HKLM $EntryKey "UninstallString" '"$PluginDir\${UNINSTALLER}"'
    WriteRegStr HKLM $EntryKey "QuietUninstallString" '"$PluginDir\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM $EntryKey "NoModify" 1
    WriteRegDWORD HKLM $EntryKey "NoRepair" 1
    SectionGetSize ${SecPlugin} $0
    WriteRegDWORD HKLM $EntryKey "EstimatedSize" $0
    ; What the uninstaller removes besides its files, when nothing else is in it by then.
    WriteRegStr HKLM $EntryKey "PlayerFolder" $INSTDIR
    ${If} $MadePluginFolder != ""
        WriteRegStr HKLM $EntryKey "MadePluginFolder" $MadePluginFolder
    ${EndIf}
    ${If} ${Errors}
        StrCpy $1 "HKLM\$EntryKey"
        StrCpy $0 ${ERROR_ACCESS_DENIED}
        Call DescribeFileError
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(NotRegistered)" /SD IDOK
        DetailPrint "$(NotRegistered)"
        StrCpy $R9 "$(NotRegistered)"
        Call LogLine
        SetErrorLevel ${EXIT_NOT_REGISTERED}
        Return
    ${EndIf}
    StrCpy $Registered 1
FunctionEnd

;--------------------------------------------------------------------------------------------
; Uninstaller: it lives beside the plug-in, so $INSTDIR is the plug-in's folder.

; Each setting that still holds what the installer set gets its line back as it was, byte for
; byte, or goes when it was not there before; one the user has changed since is left as it is
; (ini_helper's RestoreIniLines).
Function un.RestoreSettings
    Call un.WaitForPlayerToClose
    ${If} $0 == 0
        DetailPrint "$(SettingsLeftAlone)"
        SetErrorLevel ${EXIT_PLAYER_RUNNING}
        Return
    ${EndIf}
    StrCpy $2 ""
    !insertmacro ForEachSetting AppendSetting
    Call un.ExtractHelper
    System::Call '"$PLUGINSDIR\ini_helper.dll"::RestoreIniLines(w "$IniPath", w "${WINAMP_SECTION}", w r2, w "$EntryKey") i .r0 ?cu'
    ${If} $0 <> 0
        StrCpy $1 $IniPath
        Call un.DescribeFileError
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(SettingsNotWritten)" /SD IDOK
        DetailPrint "$(SettingsNotWritten)"
        StrCpy $R9 "$(SettingsNotWritten)"
        Call un.LogLine
        ${If} $0 == ${ERROR_FILE_READ_ONLY}
            SetErrorLevel ${EXIT_SETTINGS_READ_ONLY}
        ${Else}
            SetErrorLevel ${EXIT_SETTINGS_NOT_WRITTEN}
        ${EndIf}
    ${EndIf}
FunctionEnd

; A settings file the installer made goes when the restore has left nothing in it (the player
; has not run since: it would have written its own settings).
Function un.RemoveSettingsFileIfEmpty
    ClearErrors
    FileOpen $0 $IniPath r
    ${IfNot} ${Errors}
        FileSeek $0 0 END $1
        FileClose $0
        ${If} $1 == 0
            Delete $IniPath
        ${EndIf}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetErrorLevel 0
    ; The entry is the one of this product whose plug-in is in this folder (none where a later
    ; install elsewhere took over an entry of the single-entry scheme).
    StrCpy $R5 $INSTDIR
    Call un.ScanEntries
    StrCpy $EntryKey $R6

    ; The plug-in first: while the player holds it, nothing else is touched.
    retry:
    Delete "$INSTDIR\${PLUGIN_FILE}"
    ${If} ${FileExists} "$INSTDIR\${PLUGIN_FILE}"
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(PluginRemoveInUse)" /SD IDCANCEL IDRETRY retry
        SetErrorLevel ${EXIT_PLUGIN_IN_USE}
        Abort "$(PluginNotRemoved)"
    ${EndIf}

    StrCpy $IniPath ""
    StrCpy $R2 ""
    StrCpy $R3 ""
    ${If} $EntryKey != ""
        ReadRegStr $IniPath HKLM $EntryKey "SettingsFile"
        ${If} $IniPath != ""
            Call un.RestoreSettings
            ReadRegDWORD $0 HKLM $EntryKey "CreatedSettingsFile"
            ${If} $0 == 1
                Call un.RemoveSettingsFileIfEmpty
            ${EndIf}
        ${EndIf}
        ReadRegStr $R2 HKLM $EntryKey "MadePluginFolder"
        ReadRegStr $R3 HKLM $EntryKey "MadeSettingsFolder"
        ReadRegStr $Shortcut HKLM $EntryKey "Shortcut"
        ${If} $Shortcut != ""
            Delete $Shortcut
        ${EndIf}
        DeleteRegKey HKLM $EntryKey
    ${EndIf}
    Delete "$INSTDIR\${BANDVIEW_FILE}"
    Delete "$INSTDIR\${UNINSTALLER}"
    ; RMDir removes a folder only when nothing else is in it.
    StrCpy $0 $INSTDIR
    StrCpy $1 $R2
    Call un.RemoveMadeFolders
    ${If} $IniPath != ""
        ${GetParent} $IniPath $0
        StrCpy $1 $R3
        Call un.RemoveMadeFolders
    ${EndIf}
SectionEnd
