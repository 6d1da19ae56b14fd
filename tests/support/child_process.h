// A program run as a child process with its standard output and error collected, for the
// tests that run the tools, the installer and its uninstaller, and for a test program that runs
// a second copy of itself.
#pragma once

#include "owned_handle.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One argument as CommandLineToArgvW and the C runtime split it again: quoted when it holds
// a space, a tab or a quote (or is empty), with the backslashes before a quote doubled.
std::wstring QuoteArgument(const std::wstring& arg);
// The arguments quoted and joined with spaces; the first is the program.
std::wstring CommandLine(const std::vector<std::wstring>& args);

// What a ChildProcess waits for and ends.
enum class ChildScope {
    // The process started; what it starts in turn is left to itself.
    Process,
    // The process and every process it starts, held in one job object: waited for until the
    // last of them has ended, and ended together. An uninstaller runs on as a copy of itself
    // after the process started has ended.
    Job,
};

class ChildProcess {
public:
    // Starts the command line (CreateProcessW), its standard output and standard error into
    // one pipe, its standard input this process's own.
    explicit ChildProcess(const std::wstring& commandLine, ChildScope scope = ChildScope::Process);
    // Ends the child (every process of its job) if it is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return static_cast<bool>(process_); }
    // Why the child did not start (a Windows error text), when it did not.
    const std::string& startError() const { return startError_; }
    // The process started, also in the job scope.
    DWORD id() const { return id_; }
    // Whether the child runs; in the job scope, whether any process of the job does.
    bool Running() const;

    // True once `event` is set; false if the process started ended first or `timeoutMs`
    // passed.
    bool WaitUntil(HANDLE event, DWORD timeoutMs);
    // The exit code of the process started once the child has ended (in the job scope: every
    // process of the job) and its output is read; -1 if it did not end within `timeoutMs` (it
    // is then ended, and leftRunning() says what still ran) or never started.
    int Wait(DWORD timeoutMs);
    // Everything the child wrote so far, without the carriage returns of text mode.
    std::string Output();
    // When Wait gave up: the processes that still ran, "NAME (process ID, parent ID)" each,
    // joined by ", ". Empty otherwise.
    const std::string& leftRunning() const { return leftRunning_; }

private:
    bool Ended() const;
    bool WaitForEnd(DWORD timeoutMs) const;
    void End();
    std::string DescribeRunning() const;
    void Read();

    OwnedHandle job_; // in the job scope
    OwnedHandle process_;
    OwnedHandle readEnd_;
    DWORD id_ = 0;
    std::string startError_;
    std::string leftRunning_;
    std::thread reader_;
    std::mutex lock_;
    std::string output_;
};
