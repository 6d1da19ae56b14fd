// The parts of host_win32 that the tools' end-to-end tests do not reach: command lines as the
// child process splits them again, and a file's bytes read by offset from a wide path.
#include "child_process.h"
#include "file_byte_source.h"
#include "text.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <cstdint>
#include <string>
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

// A file of known bytes under a name with Cyrillic letters and spaces, removed afterwards.
class FileBytes : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path = std::wstring(temp) + L"файл с байтами " + std::to_wstring(GetCurrentProcessId());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
        const HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        ASSERT_EQ(written, bytes.size());
    }
    void TearDown() override { DeleteFileW(path.c_str()); }

    std::wstring path;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(10000);
};

TEST_F(FileBytes, ReadsAtAnyOffsetAndStopsAtTheEnd) {
    std::string error;
    std::unique_ptr<FileByteSource> file = FileByteSource::Open(path, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->Size(), bytes.size());

    std::vector<std::uint8_t> got(bytes.size());
    ASSERT_EQ(file->ReadAt(0, got.data(), got.size()), bytes.size());
    EXPECT_EQ(got, bytes);

    std::uint8_t tail[20] = {};
    ASSERT_EQ(file->ReadAt(9990, tail, sizeof tail), 10u) << "only what the file holds";
    EXPECT_EQ(std::vector<std::uint8_t>(tail, tail + 10),
              std::vector<std::uint8_t>(bytes.begin() + 9990, bytes.end()));
    EXPECT_EQ(file->ReadAt(1234, tail, 3), 3u);
    EXPECT_EQ(tail[0], bytes[1234]);
    EXPECT_EQ(tail[2], bytes[1236]);
    EXPECT_EQ(file->ReadAt(bytes.size(), tail, 1), 0u);
    EXPECT_EQ(file->ReadAt(std::uint64_t(1) << 33, tail, 1), 0u) << "past 4 GiB: nothing";
}

TEST_F(FileBytes, AMissingFileIsToldInTheSystemsWords) {
    std::string error;
    EXPECT_FALSE(FileByteSource::Open(path + L".missing", error));
    EXPECT_EQ(error.rfind("cannot open: Windows error 2 (", 0), 0u) << error;
}

} // namespace
