// What the tools' end-to-end tests do not reach of host_win32 and of the tests' child-process
// runner: command lines as the child process splits them again, a child that leaves a process
// running after it has ended, a file's bytes read by offset from a wide path (Cyrillic letters
// and spaces), also past 4 GiB in a sparse file, and calls under structured exception handling
// that crash in every way a plug-in does.
#include "child_process.h"
#include "file_byte_source.h"
#include "guarded_call.h"
#include "owned_handle.h"
#include "program_folder.h"
#include "test_files.h"
#include "text.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct ArgumentCase {
    const char* name;
    const wchar_t* arg;
};

class QuotedArgument : public testing::TestWithParam<ArgumentCase> {};

// The C runtime and CommandLineToArgvW split a command line by the same rules: what went in
// comes out, whatever the backslashes and quotes.
TEST_P(QuotedArgument, SplitsBackIntoTheSameArgument) {
    const std::wstring arg = GetParam().arg;
    const std::wstring line = CommandLine({L"C:\\Program Files\\x.exe", arg, L"last"});
    int count = 0;
    wchar_t** args = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(count, 3) << Utf8FromWide(line);
    EXPECT_EQ(std::wstring(args[0]), L"C:\\Program Files\\x.exe");
    EXPECT_EQ(std::wstring(args[1]), arg) << Utf8FromWide(line);
    EXPECT_EQ(std::wstring(args[2]), L"last");
    LocalFree(args);
}

const ArgumentCase ArgumentCases[] = {
    {"Plain", L"--wav"},
    {"Empty", L""},
    {"Spaces", L"C:\\Music\\my song.wav"},
    {"Tab", L"a\tb"},
    {"Quote", L"say \"hi\""},
    {"FolderWithTrailingBackslash", L"C:\\Program Files\\Winamp\\"},
    {"BackslashesBeforeAQuote", L"a\\\\\"b"},
    {"BackslashesWithoutAQuote", L"\\\\server\\share\\x"},
    {"CyrillicWithSpaces", L"C:\\Музыка\\тон 1 кГц.wav"},
};

INSTANTIATE_TEST_SUITE_P(Arguments, QuotedArgument, testing::ValuesIn(ArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a file read by offset ---------------------------------------------------------------

using testfiles::TempFolder;

// Byte i of the test's files: a pattern that tells any two nearby offsets apart.
std::uint8_t PatternAt(std::uint64_t i) {
    return static_cast<std::uint8_t>(i * 7 + i / 251);
}

std::vector<std::uint8_t> Pattern(std::uint64_t from, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = PatternAt(from + i);
    return bytes;
}

std::unique_ptr<FileByteSource> OpenOrFail(const std::wstring& path) {
    std::string error;
    std::unique_ptr<FileByteSource> file = FileByteSource::Open(path, error);
    EXPECT_NE(file, nullptr) << Utf8FromWide(path) << ": " << error;
    return file;
}

// What ReadAt gives at `offset`, asked for `count` bytes.
std::vector<std::uint8_t> ReadAt(FileByteSource& file, std::uint64_t offset, std::size_t count) {
    std::vector<std::uint8_t> bytes(count, 0xEE);
    bytes.resize(file.ReadAt(offset, bytes.data(), count));
    return bytes;
}

constexpr std::size_t SmallFileBytes = 100000;

struct ReadCase {
    const char* name;
    std::uint64_t offset;
    std::size_t count;
    std::size_t expected; // bytes read: fewer at the end, none past it
};

class FileByOffset : public testing::TestWithParam<ReadCase> {};

TEST_P(FileByOffset, GivesTheBytesThereAndFewerAtTheEnd) {
    const ReadCase& c = GetParam();
    const TempFolder folder(L"Папка с пробелами");
    const std::wstring path = (folder / L"байты по смещению.bin").wstring();
    ASSERT_TRUE(testfiles::WriteFileBytes(path, Pattern(0, SmallFileBytes)));
    const std::unique_ptr<FileByteSource> file = OpenOrFail(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size(), SmallFileBytes);
    EXPECT_EQ(ReadAt(*file, c.offset, c.count), Pattern(c.offset, c.expected));
}

const ReadCase ReadCases[] = {
    {"TheStart", 0, 16, 16},
    {"TheMiddle", 54321, 1000, 1000},
    {"TheWholeFile", 0, SmallFileBytes, SmallFileBytes},
    {"UpToTheEnd", SmallFileBytes - 10, 10, 10},
    {"AcrossTheEnd", SmallFileBytes - 10, 64, 10},
    {"AtTheEnd", SmallFileBytes, 64, 0},
    {"PastTheEnd", SmallFileBytes + 5000, 64, 0},
    {"NothingAsked", 100, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Reads, FileByOffset, testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of a little over 4 GiB whose only data is a stretch of the pattern just below and just
// above 4 GiB; the rest is a hole that takes no disk space (written past its end, the file
// system leaves the gap unwritten). The offsets past 4 GiB need the high part of the offset.
TEST(FileByOffsetPast4GiB, ReadsAcrossAndBeyondTheBoundary) {
    constexpr std::uint64_t FourGiB = 1ull << 32;
    constexpr std::uint64_t First = FourGiB - 4096; // the stretch, 8 KiB around the boundary
    constexpr std::size_t Stretch = 8192;
    const TempFolder folder(L"Большой файл");
    const std::wstring path = (folder / L"за 4 ГиБ.bin").wstring();
    {
        const OwnedHandle out(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(out) << WindowsErrorText(GetLastError());
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(First);
        const std::vector<std::uint8_t> stretch = Pattern(First, Stretch);
        DWORD written = 0;
        const bool ok = SetFilePointerEx(out.get(), at, nullptr, FILE_BEGIN) &&
                        WriteFile(out.get(), stretch.data(), Stretch, &written, nullptr) &&
                        written == Stretch;
        ASSERT_TRUE(ok) << WindowsErrorText(GetLastError());
    }
    const std::unique_ptr<FileByteSource> file = OpenOrFail(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size(), First + Stretch);
    EXPECT_EQ(ReadAt(*file, First, 16), Pattern(First, 16));
    EXPECT_EQ(ReadAt(*file, FourGiB - 8, 16), Pattern(FourGiB - 8, 16)) << "across 4 GiB";
    EXPECT_EQ(ReadAt(*file, FourGiB + 1000, 100), Pattern(FourGiB + 1000, 100)) << "past 4 GiB";
    EXPECT_EQ(ReadAt(*file, First + Stretch - 4, 64), Pattern(First + Stretch - 4, 4));
    EXPECT_EQ(ReadAt(*file, First + Stretch, 64).size(), 0u);
    // Below the stretch: the hole, zeros.
    EXPECT_EQ(ReadAt(*file, 1000, 8), std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(ReadAt(*file, FourGiB - 4096 - 8, 8), std::vector<std::uint8_t>(8, 0));
}

// A missing file, and a file in a missing folder: what is missing, and what to check.
TEST(FileByOffsetMissing, SaysWhatIsMissingAndWhatToCheck) {
    const TempFolder folder(L"Пусто");
    std::string error;
    EXPECT_EQ(FileByteSource::Open((folder / L"нет такого.wav").wstring(), error), nullptr);
    EXPECT_EQ(error, "no such file; check its name and folder");
    const std::wstring missing = (folder / L"нет папки").wstring();
    EXPECT_EQ(FileByteSource::Open(missing + L"\\и этой\\звук.wav", error), nullptr);
    EXPECT_EQ(error, "no such folder as " + Utf8FromWide(missing) + "; check the path");
}

// ---- a child that leaves a process running, as an uninstaller does -----------------------

// This program run as such a child: it starts a copy of itself and ends at once with
// LeaverExitCode; the copy sets READY, waits for RELEASE, says so and ends. Both events are
// handles inherited from the test, given by their values.
constexpr char LeaverMode[] = "--leave-a-copy";
constexpr char CopyMode[] = "--copy";
constexpr int LeaverExitCode = 7;
constexpr DWORD CopyLifetimeMs = 60000; // a copy whose test died ends by itself
constexpr DWORD ChildTimeoutMs = 20000; // a start under Wine, with the machine busy
constexpr DWORD ReleaseDelayMs = 300;   // the copy runs on this long after its parent's end
constexpr DWORD ShortWaitMs = 300;      // a wait that the copy outlasts
const char CopyDone[] = "the copy ran to its end\n";

int LeaveACopy(const char* ready, const char* release) {
    std::wstring line = CommandLine(
        {ThisProgramPath(), WideFromUtf8(CopyMode), WideFromUtf8(ready), WideFromUtf8(release)});
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES; // the copy writes into the same pipe
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi)) {
        return 1;
    }
    const OwnedHandle thread(pi.hThread), process(pi.hProcess);
    PrintOut("copy %lu\n", pi.dwProcessId);
    return LeaverExitCode;
}

HANDLE HandleFrom(const char* value) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(value, nullptr, 10)));
}

int RunAsTheCopy(const char* ready, const char* release) {
    SetEvent(HandleFrom(ready));
    if (WaitForSingleObject(HandleFrom(release), CopyLifetimeMs) != WAIT_OBJECT_0) {
        return 1;
    }
    WriteOut(CopyDone);
    return 0;
}

std::wstring HandleArgument(HANDLE handle) {
    return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle));
}

class ChildThatLeavesACopy : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ready);
        ASSERT_TRUE(release);
    }
    void TearDown() override {
        SetEvent(release.get());
        if (copy) {
            EXPECT_EQ(WaitForSingleObject(copy.get(), ChildTimeoutMs), WAIT_OBJECT_0);
        }
    }

    std::wstring Line() const {
        return CommandLine({ThisProgramPath(), WideFromUtf8(LeaverMode),
                            HandleArgument(ready.get()), HandleArgument(release.get())});
    }
    // Once the copy runs: its id, from the child's first line; the copy is kept open here.
    DWORD WaitForTheCopy(ChildProcess& child) {
        EXPECT_TRUE(child.started()) << child.startError();
        EXPECT_EQ(WaitForSingleObject(ready.get(), ChildTimeoutMs), WAIT_OBJECT_0)
            << child.Output();
        for (DWORD start = GetTickCount(); child.Output().find('\n') == std::string::npos &&
                                           GetTickCount() - start < ChildTimeoutMs;) {
            Sleep(1);
        }
        const std::string out = child.Output();
        EXPECT_EQ(out.rfind("copy ", 0), 0u) << out;
        const DWORD id = std::strtoul(out.c_str() + std::strlen("copy "), nullptr, 10);
        copy.Reset(OpenProcess(SYNCHRONIZE, FALSE, id));
        EXPECT_TRUE(copy) << out;
        return id;
    }
    // The process started, not its copy, has ended. Its id stays valid while the ChildProcess
    // holds its handle.
    static void WaitForTheChildsEnd(const ChildProcess& child) {
        const OwnedHandle first(OpenProcess(SYNCHRONIZE, FALSE, child.id()));
        ASSERT_TRUE(first);
        EXPECT_EQ(WaitForSingleObject(first.get(), ChildTimeoutMs), WAIT_OBJECT_0);
    }
    bool CopyRuns() const { return WaitForSingleObject(copy.get(), 0) == WAIT_TIMEOUT; }

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    OwnedHandle ready{CreateEventW(&inherit, TRUE, FALSE, nullptr)};
    OwnedHandle release{CreateEventW(&inherit, TRUE, FALSE, nullptr)};
    OwnedHandle copy;
};

// The child alone is waited for, though the copy holds the pipe's write end: Wine's own
// processes started on the way do so too.
TEST_F(ChildThatLeavesACopy, ProcessScopeEndsWithTheChild) {
    ChildProcess child(Line());
    const DWORD copyId = WaitForTheCopy(child);
    EXPECT_EQ(child.Wait(ChildTimeoutMs), LeaverExitCode);
    EXPECT_TRUE(CopyRuns());
    EXPECT_EQ(child.Output(), "copy " + std::to_string(copyId) + "\n");
    EXPECT_EQ(child.leftRunning(), "");
}

// The job is waited for to its last process, and what that one wrote is read.
TEST_F(ChildThatLeavesACopy, JobScopeWaitsForTheCopy) {
    ChildProcess child(Line(), ChildScope::Job);
    const DWORD copyId = WaitForTheCopy(child);
    WaitForTheChildsEnd(child);
    EXPECT_TRUE(child.Running()) << "the copy is one of the child's job";
    std::thread releaser([this] {
        Sleep(ReleaseDelayMs);
        SetEvent(release.get());
    });
    EXPECT_EQ(child.Wait(ChildTimeoutMs), LeaverExitCode);
    releaser.join();
    EXPECT_FALSE(CopyRuns());
    EXPECT_EQ(child.Output(), "copy " + std::to_string(copyId) + "\n" + CopyDone);
    EXPECT_FALSE(child.Running());
}

TEST_F(ChildThatLeavesACopy, JobScopeEndsTheCopyWhenTheTimeIsUpAndNamesIt) {
    ChildProcess child(Line(), ChildScope::Job);
    const DWORD copyId = WaitForTheCopy(child);
    WaitForTheChildsEnd(child);
    EXPECT_EQ(child.Wait(ShortWaitMs), -1);
    EXPECT_FALSE(CopyRuns());
    EXPECT_EQ(child.leftRunning(), "host_win32_test.exe (process " + std::to_string(copyId) +
                                       ", parent " + std::to_string(child.id()) + ")");
}

// ---- calls under structured exception handling --------------------------------------------

int ReturnsItsArgument(void* value) {
    return *static_cast<int*>(value);
}
int WritesToNull(void*) {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    return 1;
}
int DividesByZero(void* zero) {
    const volatile int dividend = 100;
    const volatile int divisor = *static_cast<int*>(zero);
    return dividend / divisor;
}
int RaisesItsOwn(void*) {
    RaiseException(0xE0000001, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return 1;
}
int CallsNothing(void*) {
    int (*volatile nothing)() = nullptr;
    return nothing();
}
// Deeper and deeper, until the stack ends (a bound the compiler cannot see past).
int Recurses(void* depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(*static_cast<int*>(depth));
    int deeper = *static_cast<int*>(depth) + 1;
    return deeper != 0 ? Recurses(&deeper) + frame[0] : 0;
}
// A crash caught by a guard of its own, inside the outer one: the outer call sees none.
int CatchesItsOwnCrash(void*) {
    Crash inner;
    GuardedCall(WritesToNull, nullptr, inner);
    return inner.happened && inner.code == EXCEPTION_ACCESS_VIOLATION ? 7 : 0;
}

struct CrashingCall {
    const char* name;
    int (*call)(void*);
    DWORD code;
    int rounds; // how often it crashes so: a stack overflow spends the stack's guard page
};

void PrintTo(const CrashingCall& c, std::ostream* os) {
    *os << c.name;
}

class GuardedCrash : public testing::TestWithParam<CrashingCall> {};

// A crash ends the call, not the program: its result 0, the exception's code told; the caller
// goes on with its floating point as it was, and the guard holds again. On a thread of its own,
// as a player's vis thread: a stack overflow leaves the stack it spent without a guard page.
TEST_P(GuardedCrash, EndsTheCallAndTheCallerGoesOn) {
    const CrashingCall& c = GetParam();
    std::vector<std::pair<int, Crash>> crashes;
    double after = 0;
    std::pair<int, Crash> fine;
    std::thread([&] {
        volatile double before = std::sqrt(2.0);
        int zero = 0;
        for (int round = 0; round < c.rounds; ++round) {
            Crash crash;
            const int result = GuardedCall(c.call, &zero, crash);
            crashes.emplace_back(result, crash);
        }
        after = before * before;
        int seven = 7;
        fine.first = GuardedCall(ReturnsItsArgument, &seven, fine.second);
    }).join();
    for (const auto& [result, crash] : crashes) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(crash.happened);
        EXPECT_EQ(crash.code, c.code) << CrashText(crash);
    }
    EXPECT_DOUBLE_EQ(after, 2.0);
    EXPECT_EQ(fine.first, 7);
    EXPECT_FALSE(fine.second.happened);
}

const CrashingCall CrashingCalls[] = {
    {"AccessViolation", WritesToNull, EXCEPTION_ACCESS_VIOLATION, 3},
    {"IntegerDivisionByZero", DividesByZero, EXCEPTION_INT_DIVIDE_BY_ZERO, 3},
    {"AnExceptionOfItsOwnThatCannotContinue", RaisesItsOwn, 0xE0000001, 3},
    {"ACallOfANullPointer", CallsNothing, EXCEPTION_ACCESS_VIOLATION, 3},
    {"StackOverflow", Recurses, EXCEPTION_STACK_OVERFLOW, 1},
};

INSTANTIATE_TEST_SUITE_P(Crashes, GuardedCrash, testing::ValuesIn(CrashingCalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GuardedCall, AnExceptionHandledInsideIsNoCrash) {
    Crash crash;
    EXPECT_EQ(GuardedCall(CatchesItsOwnCrash, nullptr, crash), 7);
    EXPECT_FALSE(crash.happened);
}

TEST(GuardedCall, TellsTheCrashInOnePhrase) {
    Crash crash;
    GuardedCall(WritesToNull, nullptr, crash);
    const std::string text = CrashText(crash);
    EXPECT_EQ(text.rfind("exception 0xC0000005 (access violation) at 0x", 0), 0u) << text;
    const Crash own{true, 0xE0000001, reinterpret_cast<const void*>(std::uintptr_t{0x1234})};
    EXPECT_EQ(CrashText(own), "exception 0xE0000001 at 0x00001234");
}

} // namespace

// The child modes run before GoogleTest: they are this program as the tests' children.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], LeaverMode) == 0) {
        return LeaveACopy(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], CopyMode) == 0) {
        return RunAsTheCopy(argv[2], argv[3]);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
