// A program run as a child process with its standard output and error collected, for the
// tests that run the tools and for a test program that runs a second copy of itself.
#pragma once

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

class ChildProcess {
public:
    // Starts the command line (CreateProcessW), its standard output and standard error into
    // one pipe, its standard input this process's own.
    explicit ChildProcess(const std::wstring& commandLine);
    // Ends the child if it is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return process_ != nullptr; }
    // Why the child did not start (a Windows error text), when it did not.
    const std::string& startError() const { return startError_; }
    DWORD id() const { return id_; }
    bool Running() const;

    // True once `event` is set; false if the child ended first or `timeoutMs` passed.
    bool WaitUntil(HANDLE event, DWORD timeoutMs);
    // The exit code once the child has ended and its output is read; -1 if it did not end
    // within `timeoutMs` (it is then ended) or never started.
    int Wait(DWORD timeoutMs);
    // Everything the child wrote so far, without the carriage returns of text mode.
    std::string Output();

private:
    void Read();

    HANDLE process_ = nullptr;
    HANDLE readEnd_ = nullptr;
    DWORD id_ = 0;
    std::string startError_;
    std::thread reader_;
    std::mutex lock_;
    std::string output_;
};
