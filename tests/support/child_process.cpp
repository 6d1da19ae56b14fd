#include "child_process.h"

#include "text.h"

// after windows.h
#include <tlhelp32.h>

namespace {

// How often a job is asked whether any of its processes still runs: no handle to wait on is
// signalled when the last of them ends (a job object is signalled only at its time limit).
constexpr DWORD JobPollMs = 10;
// The most process ids asked of a job at once, for leftRunning().
constexpr DWORD MaxJobProcesses = 64;

} // namespace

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

ChildProcess::ChildProcess(const std::wstring& commandLine, ChildScope scope) {
    DWORD flags = 0;
    if (scope == ChildScope::Job) {
        // Wine starts its desktop process (explorer.exe) from the first program that needs a
        // window, as that program's child: started here first if it is not running, it is
        // never one of the job's processes, which would then never all end.
        GetDesktopWindow();
        job_.Reset(CreateJobObjectW(nullptr, nullptr));
        if (!job_) {
            startError_ = WindowsErrorText(GetLastError());
            return;
        }
        flags = CREATE_SUSPENDED; // into the job before it can start anything
    }
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        startError_ = WindowsErrorText(GetLastError());
        return;
    }
    readEnd_.Reset(readEnd);
    const OwnedHandle writing(writeEnd); // the child's copy is all that is left once it starts
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    std::wstring line = commandLine; // CreateProcessW may write into it
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &si,
                       &pi)) {
        OwnedHandle process(pi.hProcess);
        const OwnedHandle thread(pi.hThread);
        if (job_ && !AssignProcessToJobObject(job_.get(), process.get())) {
            startError_ = WindowsErrorText(GetLastError());
            TerminateProcess(process.get(), 1);
        } else {
            process_ = std::move(process);
            id_ = pi.dwProcessId;
            if (job_) {
                ResumeThread(thread.get());
            }
        }
    } else {
        startError_ = WindowsErrorText(GetLastError());
    }
    if (process_) {
        reader_ = std::thread([this] { Read(); });
    }
}

bool ChildProcess::Ended() const {
    if (!job_) {
        return WaitForSingleObject(process_.get(), 0) != WAIT_TIMEOUT;
    }
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
    return !QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &info,
                                      sizeof info, nullptr) ||
           info.ActiveProcesses == 0;
}

bool ChildProcess::WaitForEnd(DWORD timeoutMs) const {
    if (!job_) {
        return WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
    }
    for (const DWORD start = GetTickCount(); !Ended(); Sleep(JobPollMs)) {
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
    }
    return true;
}

void ChildProcess::End() {
    if (job_) {
        TerminateJobObject(job_.get(), 1);
    } else {
        TerminateProcess(process_.get(), 1);
    }
    WaitForEnd(INFINITE);
}

std::string ChildProcess::DescribeRunning() const {
    std::vector<DWORD> ids;
    if (!job_) {
        ids.push_back(id_);
    } else {
        struct {
            JOBOBJECT_BASIC_PROCESS_ID_LIST list;
            ULONG_PTR more[MaxJobProcesses - 1];
        } job = {};
        job.list.NumberOfAssignedProcesses = MaxJobProcesses;
        QueryInformationJobObject(job_.get(), JobObjectBasicProcessIdList, &job, sizeof job,
                                  nullptr);
        for (DWORD i = 0; i < job.list.NumberOfProcessIdsInList; ++i) {
            ids.push_back(static_cast<DWORD>(job.list.ProcessIdList[i]));
        }
    }
    std::string running;
    const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        for (DWORD id : ids) {
            if (id == entry.th32ProcessID) {
                running += (running.empty() ? "" : ", ") + Utf8FromWide(entry.szExeFile) +
                           " (process " + std::to_string(id) + ", parent " +
                           std::to_string(entry.th32ParentProcessID) + ")";
            }
        }
    }
    return running;
}

// The pipe is polled until the child has ended, not read to its end: a process that Wine
// starts on the way (its desktop, a service) can inherit the write end and hold the pipe open
// long after the child itself has ended.
void ChildProcess::Read() {
    for (bool ended = false; !ended;) {
        ended = Ended();
        // Once the child has ended, what it wrote is all in the pipe: this round takes it.
        DWORD available = 0;
        char buffer[4096];
        DWORD got = 0;
        while (PeekNamedPipe(readEnd_.get(), nullptr, 0, nullptr, &available, nullptr) &&
               available > 0 && ReadFile(readEnd_.get(), buffer, sizeof buffer, &got, nullptr) &&
               got > 0) {
            const std::lock_guard<std::mutex> hold(lock_);
            output_.append(buffer, got);
        }
        if (!ended) {
            Sleep(2);
        }
    }
}

ChildProcess::~ChildProcess() {
    if (Running()) {
        End();
    }
    if (reader_.joinable()) {
        reader_.join();
    }
}

bool ChildProcess::Running() const {
    return process_ && !Ended();
}

bool ChildProcess::WaitUntil(HANDLE event, DWORD timeoutMs) {
    const HANDLE both[] = {event, process_.get()};
    return process_ && WaitForMultipleObjects(2, both, FALSE, timeoutMs) == WAIT_OBJECT_0;
}

int ChildProcess::Wait(DWORD timeoutMs) {
    if (!process_) {
        return -1;
    }
    int result = -1;
    if (WaitForEnd(timeoutMs)) {
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        result = static_cast<int>(code);
    } else {
        leftRunning_ = DescribeRunning();
        End();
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
