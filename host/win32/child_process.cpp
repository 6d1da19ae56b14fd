#include "child_process.h"

#include "text.h"

std::wstring QuoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote escape each other; elsewhere they stand for themselves.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\'); // before the closing quote
    return quoted + L"\"";
}

std::wstring CommandLine(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (const std::wstring& a : args) {
        line += (line.empty() ? L"" : L" ") + QuoteArgument(a);
    }
    return line;
}

ChildProcess::ChildProcess(const std::wstring& commandLine) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd_, &writeEnd, &inherit, 0)) {
        startError_ = WindowsErrorText(GetLastError());
        return;
    }
    SetHandleInformation(readEnd_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    std::wstring line = commandLine; // CreateProcessW may write into it
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                       &pi)) {
        process_ = pi.hProcess;
        id_ = pi.dwProcessId;
        CloseHandle(pi.hThread);
    } else {
        startError_ = WindowsErrorText(GetLastError());
    }
    CloseHandle(writeEnd);
    if (process_ != nullptr) {
        reader_ = std::thread([this] { Read(); });
    }
}

// The pipe is polled until the child has ended, not read to its end: a process that Wine
// starts on the way (its desktop, a service) can inherit the write end and hold the pipe open
// long after the child itself has ended.
void ChildProcess::Read() {
    for (bool ended = false; !ended;) {
        ended = WaitForSingleObject(process_, 0) != WAIT_TIMEOUT;
        // Once the child has ended, what it wrote is all in the pipe: this round takes it.
        DWORD available = 0;
        char buffer[4096];
        DWORD got = 0;
        while (PeekNamedPipe(readEnd_, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
               ReadFile(readEnd_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            const std::lock_guard<std::mutex> hold(lock_);
            output_.append(buffer, got);
        }
        if (!ended) {
            Sleep(2);
        }
    }
}

ChildProcess::~ChildProcess() {
    if (process_ != nullptr && Running()) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, INFINITE);
    }
    if (reader_.joinable()) {
        reader_.join();
    }
    if (process_ != nullptr) {
        CloseHandle(process_);
    }
    if (readEnd_ != nullptr) {
        CloseHandle(readEnd_);
    }
}

bool ChildProcess::Running() const {
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool ChildProcess::WaitUntil(HANDLE event, DWORD timeoutMs) {
    const HANDLE both[] = {event, process_};
    return process_ != nullptr &&
           WaitForMultipleObjects(2, both, FALSE, timeoutMs) == WAIT_OBJECT_0;
}

int ChildProcess::Wait(DWORD timeoutMs) {
    if (process_ == nullptr) {
        return -1;
    }
    int result = -1;
    if (WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        result = static_cast<int>(code);
    } else {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, INFINITE);
    }
    if (reader_.joinable()) {
        reader_.join();
    }
    return result;
}

std::string ChildProcess::Output() {
    const std::lock_guard<std::mutex> hold(lock_);
    std::string s;
    s.reserve(output_.size());
    for (char c : output_) {
        if (c != '\r') {
            s += c;
        }
    }
    return s;
}
