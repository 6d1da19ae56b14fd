// The tools end to end under Wine: vishost.exe plays sounds into the real DLL while this test,
// in another process, reads the region; bandmon.exe reads a region this test publishes.
#include "UTypes.h"
#include "band_reduction.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr DWORD RunTimeoutMs = 15000; // a run of a second or less; Wine may be slow to start
constexpr DWORD RegionWaitMs = 10000; // vishost's start under Wine until Init
constexpr int ToneRate = 44100;
constexpr double ToneSeconds = 0.5;
constexpr double ToneAmplitude = 8192.0; // -12 dBFS: enough to fill its band, see hosts.md
constexpr int HalfScale = 128;

std::string BinDir() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    return dir.substr(0, dir.find_last_of("\\/") + 1);
}
std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}
std::string Vishost() {
    return Quoted(BinDir() + "vishost.exe");
}
std::string Bandmon() {
    return Quoted(BinDir() + "bandmon.exe");
}
std::string Plugin() {
    return Quoted(BinDir() + "Quorvantis_vis2.dll");
}

std::string TempFile(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "quorvantis_tools_" + std::to_string(GetCurrentProcessId()) + "_" +
           name;
}

// A child process of this test with its standard output and error collected as it runs.
class Child {
public:
    explicit Child(const std::string& commandLine) {
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        HANDLE write = nullptr;
        if (!CreatePipe(&read_, &write, &sa, 0)) {
            return;
        }
        SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = write;
        si.hStdError = write;
        std::string line = commandLine;
        PROCESS_INFORMATION pi = {};
        if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                           &pi)) {
            process_ = pi.hProcess;
            id_ = pi.dwProcessId;
            CloseHandle(pi.hThread);
        }
        CloseHandle(write); // the child holds the only write end: EOF when it ends
        // Polled, not read to EOF: a process Wine starts on the way (its desktop) can inherit
        // the write end and keep the pipe open after the child has ended.
        reader_ = std::thread([this] {
            for (bool ended = false; !ended;) {
                ended = process_ == nullptr || WaitForSingleObject(process_, 0) != WAIT_TIMEOUT;
                DWORD available = 0;
                char buffer[512];
                DWORD got = 0;
                while (PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr) &&
                       available > 0 && ReadFile(read_, buffer, sizeof buffer, &got, nullptr) &&
                       got > 0) {
                    const std::lock_guard<std::mutex> hold(lock_);
                    output_.append(buffer, got);
                }
                if (!ended) {
                    Sleep(2);
                }
            }
        });
    }
    ~Child() {
        if (process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_, 99);
            WaitForSingleObject(process_, RunTimeoutMs);
        }
        if (reader_.joinable()) {
            reader_.join();
        }
        if (process_ != nullptr) {
            CloseHandle(process_);
        }
        CloseHandle(read_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return process_ != nullptr; }
    bool running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
    DWORD id() const { return id_; }

    // The exit code, or -1 if the child did not end in time (it is then ended).
    int Wait(DWORD timeoutMs = RunTimeoutMs) {
        if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
            TerminateProcess(process_, 99);
            WaitForSingleObject(process_, RunTimeoutMs);
            return -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        reader_.join();
        return static_cast<int>(code);
    }

    // Everything written so far, without the carriage returns of text mode.
    std::string Output() {
        const std::lock_guard<std::mutex> hold(lock_);
        std::string s;
        for (char c : output_) {
            if (c != '\r') {
                s += c;
            }
        }
        return s;
    }

private:
    HANDLE read_ = nullptr;
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
    std::thread reader_;
    std::mutex lock_;
    std::string output_;
};

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void Put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 16-bit mono PCM file: the 44-byte canonical header, then the samples.
std::vector<std::uint8_t> MonoWav(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(2 * samples.size());
    Put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1); // PCM
    Put16(b, 1); // mono
    Put32(b, ToneRate);
    Put32(b, 2 * ToneRate);
    Put16(b, 2);
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, dataBytes);
    for (std::int16_t s : samples) {
        Put16(b, static_cast<std::uint16_t>(s));
    }
    return b;
}

// The region as this test sees it from its own process, read only.
struct RegionView {
    HANDLE mapping = nullptr;
    const std::uint8_t* bytes = nullptr;
    bool Open() {
        mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, SharedRegionName);
        if (mapping != nullptr) {
            bytes = static_cast<const std::uint8_t*>(
                MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, SharedRegionSize));
        }
        return bytes != nullptr;
    }
    ~RegionView() {
        if (bytes != nullptr) {
            UnmapViewOfFile(bytes);
        }
        if (mapping != nullptr) {
            CloseHandle(mapping);
        }
    }
};

struct ToneCase {
    std::size_t band;
    std::size_t fftBin; // the FFT bin inside the band's three-entry window
};

class ToneThroughVishost : public testing::TestWithParam<ToneCase> {};

// A pure tone at the frequency of FFT bin k lands on entries 2k-1..2k+2, so on the band whose
// window (centre - 1 .. centre + 1) holds them; the other bands get nothing.
TEST_P(ToneThroughVishost, LightsItsBandThenSilenceGivesZeros) {
    const ToneCase c = GetParam();
    const double hz = c.fftBin * static_cast<double>(ToneRate) / 512;
    std::vector<std::int16_t> tone(static_cast<std::size_t>(ToneSeconds * ToneRate));
    for (std::size_t n = 0; n < tone.size(); ++n) {
        tone[n] = static_cast<std::int16_t>(
            std::lround(ToneAmplitude * std::sin(2.0 * Pi * hz * n / ToneRate)));
    }
    const std::string wav = TempFile(("tone" + std::to_string(c.band) + ".wav").c_str());
    ASSERT_TRUE(WriteFileBytes(wav, MonoWav(tone)));

    Child vishost(Vishost() + " " + Plugin() + " --wav " + Quoted(wav));
    ASSERT_TRUE(vishost.started());
    RegionView region;
    for (DWORD start = GetTickCount();
         !region.Open() && vishost.running() && GetTickCount() - start < RegionWaitMs;) {
        Sleep(1);
    }
    ASSERT_NE(region.bytes, nullptr) << "no region while vishost ran:\n" << vishost.Output();

    // The reading where the tone's band was highest, taken while vishost plays.
    BandLevels best = {};
    for (DWORD start = GetTickCount();
         vishost.running() && GetTickCount() - start < RunTimeoutMs;) {
        const std::uint8_t* bands = region.bytes + BandAreaOffset;
        if (bands[c.band] > best[c.band]) {
            std::memcpy(best, bands, BandCount);
        }
        Sleep(2);
    }
    ASSERT_EQ(vishost.Wait(), 0) << vishost.Output();
    EXPECT_GE(best[c.band], HalfScale);
    for (std::size_t b = 0; b < BandCount; ++b) {
        if (b != c.band) {
            EXPECT_LT(best[b], best[c.band]) << "band " << b;
        }
    }
    // Winamp's last frame on stop is all zero; the test's handle keeps the region to read it.
    for (std::size_t b = 0; b < BandCount; ++b) {
        EXPECT_EQ(region.bytes[BandAreaOffset + b], 0) << "band " << b << " after the end";
    }
    std::remove(wav.c_str());
}

// Band 5: centre entry 13, bin 6 (517 Hz); band 10: centre 78, bin 39 (3.36 kHz);
// band 15: centre 274, bin 137 (11.8 kHz).
INSTANTIATE_TEST_SUITE_P(Bands, ToneThroughVishost,
                         testing::Values(ToneCase{5, 6}, ToneCase{10, 39}, ToneCase{15, 137}),
                         [](const auto& info) { return "Band" + std::to_string(info.param.band); });

class Profiles : public testing::TestWithParam<const char*> {};

TEST_P(Profiles, RunThePluginToTheEnd) {
    Child vishost(Vishost() + " " + Plugin() + " --seconds 0.3 --profile " + GetParam());
    ASSERT_TRUE(vishost.started());
    ASSERT_EQ(vishost.Wait(), 0) << vishost.Output();
    const std::string out = vishost.Output();
    EXPECT_NE(out.find("Header: version 0x101, \"Quorvantis vis-plugin for WinAmp2\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Init returned 0"), std::string::npos) << out;
    EXPECT_NE(out.find("Frames rendered: "), std::string::npos) << out;
    EXPECT_NE(out.find("Mean cost of one Render"), std::string::npos) << out;
    EXPECT_NE(out.find("Unloaded"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(All, Profiles, testing::Values("winamp", "timer", "wrapper"));

struct FailedInitCase {
    const char* profile;
    int exitCode;
    const char* told;
};

class FailedInit : public testing::TestWithParam<FailedInitCase> {};

// A mutex holding the region's name makes the plug-in's Init fail; each profile then does what
// its player does.
TEST_P(FailedInit, EndsAsItsPlayerDoes) {
    const FailedInitCase& c = GetParam();
    HANDLE mutex = CreateMutexA(nullptr, FALSE, SharedRegionName);
    ASSERT_NE(mutex, nullptr);
    Child vishost(Vishost() + " " + Plugin() + " --seconds 0.2 --profile " + c.profile);
    ASSERT_TRUE(vishost.started());
    EXPECT_EQ(vishost.Wait(), c.exitCode) << vishost.Output();
    CloseHandle(mutex);
    const std::string out = vishost.Output();
    EXPECT_NE(out.find("Init failed: it returned 1; "), std::string::npos) << out;
    EXPECT_NE(out.find(c.told), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    All, FailedInit,
    testing::Values(FailedInitCase{"winamp", 1, "Winamp neither renders nor calls Quit"},
                    FailedInitCase{"timer", 0, "this host ignores it and renders anyway"},
                    FailedInitCase{"wrapper", 1, "the wrapper calls Quit all the same"}),
    [](const auto& info) { return std::string(info.param.profile); });

struct BoxSearch {
    DWORD process;
    HWND box;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<BoxSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char cls[16] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (owner == search.process && std::strcmp(cls, "#32770") == 0) {
        search.box = window;
        return FALSE;
    }
    return TRUE;
}

TEST(VishostConfig, ReturnsOnceTheBoxIsDismissed) {
    Child vishost(Vishost() + " " + Plugin() + " --config");
    ASSERT_TRUE(vishost.started());
    BoxSearch search = {vishost.id(), nullptr};
    for (DWORD start = GetTickCount();
         search.box == nullptr && vishost.running() && GetTickCount() - start < RegionWaitMs;
         Sleep(10)) {
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    }
    ASSERT_NE(search.box, nullptr) << "no Config box:\n" << vishost.Output();
    EXPECT_TRUE(vishost.running()) << "Config returned before its box was dismissed";
    PostMessageA(search.box, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(vishost.Wait(), 0) << vishost.Output();
    EXPECT_NE(vishost.Output().find("Config returned"), std::string::npos) << vishost.Output();
}

struct BadWavCase {
    const char* name;
    std::vector<std::uint8_t> bytes; // empty: the file is not created
    const char* message;
};

class VishostBadWav : public testing::TestWithParam<BadWavCase> {};

// The reader's messages are tested natively; here the program names the file, says what is
// wrong on one line and exits 1 before loading the plug-in.
TEST_P(VishostBadWav, NamesTheFileAndExits1) {
    const BadWavCase& c = GetParam();
    const std::string path = TempFile(c.name);
    if (!c.bytes.empty()) {
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    }
    Child vishost(Vishost() + " " + Plugin() + " --wav " + Quoted(path));
    ASSERT_TRUE(vishost.started());
    EXPECT_EQ(vishost.Wait(), 1);
    EXPECT_EQ(vishost.Output(), "vishost: " + path + ": " + c.message + "\n");
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Files, VishostBadWav,
    testing::Values(BadWavCase{"missing.wav", {}, "cannot open: No such file or directory"},
                    BadWavCase{
                        "text.wav",
                        {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v', 'e', ' ', 'f', 'i', 'l', 'e'},
                        "not a RIFF/WAVE file"},
                    BadWavCase{"cut.wav",
                               {'R', 'I', 'F', 'F', 100, 0, 0, 0, 'W', 'A', 'V', 'E'},
                               "truncated: the RIFF header announces 100 bytes after it, the "
                               "file has 4"}),
    [](const auto& info) {
        std::string n = info.param.name;
        return n.substr(0, n.find('.'));
    });

// The test plays the plug-in's part: it publishes a region and checks what bandmon makes of it.
class BandmonRegion : public testing::Test {
protected:
    void SetUp() override {
        mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                     SharedRegionSize, SharedRegionName);
        ASSERT_NE(mapping, nullptr);
        ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        bytes = static_cast<std::uint8_t*>(
            MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, SharedRegionSize));
        ASSERT_NE(bytes, nullptr);
        for (std::size_t i = 0; i < SharedRegionSize; ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 7 + 3); // recognisable, nowhere zero-run
        }
        std::memcpy(bytes + BandAreaOffset, Levels, BandCount);
        std::memcpy(before, bytes, SharedRegionSize);
    }
    void TearDown() override { Close(); }
    void Close() {
        if (bytes != nullptr) {
            UnmapViewOfFile(bytes);
            bytes = nullptr;
        }
        if (mapping != nullptr) {
            CloseHandle(mapping);
            mapping = nullptr;
        }
    }

    static constexpr std::uint8_t Levels[BandCount] = {0,   1,   2, 9,  10, 99, 100, 127, 128, 200,
                                                       254, 255, 0, 17, 34, 51, 68,  85,  102, 119};
    const char* LevelsLine = "0 1 2 9 10 99 100 127 128 200 254 255 0 17 34 51 68 85 102 119\n";
    HANDLE mapping = nullptr;
    std::uint8_t* bytes = nullptr;
    std::uint8_t before[SharedRegionSize];
};

TEST_F(BandmonRegion, OncePrintsTheTwentyLevelsAndWritesNothing) {
    Child bandmon(Bandmon() + " --once");
    ASSERT_TRUE(bandmon.started());
    EXPECT_EQ(bandmon.Wait(), 0);
    EXPECT_EQ(bandmon.Output(), LevelsLine);
    EXPECT_EQ(std::memcmp(before, bytes, SharedRegionSize), 0) << "bandmon changed the region";
}

// Without a console bandmon prints the centres, then a line of levels a second, and it ends
// when the region closes: it holds no handle of its own between readings.
TEST_F(BandmonRegion, PlainOutputEndsWhenTheRegionCloses) {
    Child bandmon(Bandmon() + " --interval 5");
    ASSERT_TRUE(bandmon.started());
    for (DWORD start = GetTickCount(); bandmon.Output().find(LevelsLine) == std::string::npos &&
                                       bandmon.running() &&
                                       GetTickCount() - start < RunTimeoutMs;) {
        Sleep(5);
    }
    Close();
    ASSERT_EQ(bandmon.Wait(), 0) << bandmon.Output();
    // Centre entry times 44100 / 1024 Hz, rounded: 1 -> 43, 430 -> 18519.
    std::string centres = "centre Hz:";
    for (std::size_t b = 0; b < BandCount; ++b) {
        centres += " " + std::to_string(std::lround(BandCentreBins[b] * 44100.0 / 1024));
    }
    EXPECT_EQ(bandmon.Output(), centres + "\n" + LevelsLine +
                                    "bandmon: the region has closed: the plug-in has stopped\n");
}

TEST(Bandmon, WithoutARegionSaysSoAndExits1) {
    Child bandmon(Bandmon() + " --once");
    ASSERT_TRUE(bandmon.started());
    EXPECT_EQ(bandmon.Wait(), 1);
    EXPECT_EQ(bandmon.Output(), "bandmon: no shared region \"QuorvantisMP3Data\": the plug-in "
                                "must be running in a player (or in vishost)\n");
}

} // namespace
