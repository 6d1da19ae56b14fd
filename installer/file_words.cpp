/*
 * Builds one clause in the caller's buffer through a Sentence, choosing the English or the Russian
 * wording piece by piece around the path. A device name in the path is dealt with before the error
 * code is looked at. The switch then words the codes it knows, and others get the system's text
 * or, without one, their number. IsInUseOrReadOnly sorts codes separately, for callers that decide
 * whether trying again may help.
 */
#include "file_words.h"

#include "install_paths.h"
#include "sentence.h"

bool IsInUseOrReadOnly(std::uint32_t error) {
    // AccessDenied belongs here because Windows also gives it for opening a read-only file to
    // write, though missing rights give the same code.
    return error == FileError::AccessDenied || error == FileError::SharingViolation ||
           error == FileError::LockViolation || error == FileError::FileReadOnly;
}

std::size_t DescribeFileError(std::uint32_t error, std::u16string_view path,
                              std::u16string_view systemText, char16_t* text, std::size_t capacity,
                              Language language) {
    // Every language other than English gets the Russian wording.
    const bool en = language == Language::English;
    Sentence line(text, capacity);
    // This returns before the switch, which therefore has no case for BadDevice.
    if (const std::u16string_view device = DeviceNameIn(path); !device.empty()) {
        line << path << (en ? u" names the device " : u" — это устройство ") << device
             << (en ? u", not a file" : u", а не файл");
        return line.length();
    }
    switch (error) {
    // The Russian clause puts a noun before the path where the English one starts with the path
    // itself, hence the empty English piece.
    case FileError::FileReadOnly:
        line << (en ? u"" : u"файл ") << path
             << (en ? u" is read-only" : u" доступен только для чтения");
        break;
    case FileError::SharingViolation:
    case FileError::LockViolation:
        line << (en ? u"" : u"файл ") << path
             << (en ? u" is in use by another program" : u" занят другой программой");
        break;
    case FileError::UnsupportedType:
        line << (en ? u"" : u"файл ") << path
             << (en ? u" is UTF-16 text, which Setup does not change"
                    : u" записан в UTF-16, такие файлы программа установки не меняет");
        break;
    case FileError::DirectoryNotSupported:
    case FileError::Directory:
        line << path << (en ? u" is a folder, not a file" : u" — папка, а не файл");
        break;
    case FileError::ReparsePoint:
        line << path
             << (en ? u" is a link to another file, which Setup does not write through"
                    : u" — ссылка на другой файл, а через ссылки программа установки не пишет");
        break;
    // Here the path stands inside the English clause but ends the Russian one, so the last piece
    // is empty in Russian.
    case FileError::AccessDenied:
        line << (en ? u"you may not write " : u"нет прав на запись файла ") << path
             << (en ? u" (access is denied)" : u"");
        break;
    case FileError::DiskFull:
    case FileError::HandleDiskFull:
        line << (en ? u"" : u"файл ") << path
             << (en ? u" could not be written whole: the disk is full"
                    : u" не удалось записать целиком: диск заполнен");
        break;
    case FileError::WriteProtect:
        line << (en ? u"" : u"файл ") << path
             << (en ? u" is on a disk that is protected from writing"
                    : u" находится на диске, защищённом от записи");
        break;
    case FileError::NotEnoughMemory:
        line << (en ? u"the system has no memory left to write "
                    : u"системе не хватает памяти, "
                      u"чтобы записать файл ")
             << path;
        break;
    default:
        // With no system text, code 1234 at C:\a.ini reads "C:\a.ini: Windows error 1234".
        line << path << u": ";
        if (!systemText.empty()) {
            line << systemText;
        } else {
            line << (en ? u"Windows error " : u"ошибка Windows ")
                 << static_cast<std::int64_t>(error);
        }
        break;
    }
    return line.length();
}
