#include "open_error.h"

#include "text.h"

namespace {

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The folder `path` lies in; empty for a root (C:\, \\server\share) or a bare name.
std::wstring Parent(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return {};
    }
    std::wstring parent = path.substr(0, separator);
    if (parent.size() == 2 && parent[1] == L':') {
        return {}; // "C:": its root is there or the drive is, which is no folder to name
    }
    const std::size_t rest = parent.find_first_not_of(L"\\/");
    return rest == std::wstring::npos ? std::wstring() : parent;
}

} // namespace

std::string MissingText(const std::wstring& fullPath, bool folderWanted) {
    if (Exists(fullPath)) {
        return {};
    }
    // The first folder on the way that is not there: the one to put right.
    std::wstring missing;
    for (std::wstring folder = Parent(fullPath); !folder.empty() && !Exists(folder);
         folder = Parent(folder)) {
        missing = folder;
    }
    if (!missing.empty()) {
        return "no such folder as " + Utf8FromWide(missing);
    }
    return folderWanted ? "no such folder" : "no such file";
}

std::string OpenErrorText(const std::wstring& fullPath, DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: {
        const std::string missing = MissingText(fullPath);
        if (!missing.empty()) {
            return missing +
                   (missing == "no such file" ? "; check its name and folder" : "; check the path");
        }
        break;
    }
    case ERROR_ACCESS_DENIED:
        return "access denied; check that your account may read it";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "another program has it open and lets no one read it; close that program, then "
               "try again";
    default:
        break;
    }
    return "cannot open: " + WindowsErrorText(error);
}
