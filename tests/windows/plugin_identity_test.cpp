// What the DLL file says of itself: its export and import tables, version block and icon.
#include "Quorvantis_vis2_version.h"
#include "plugin_harness.h"
#include "text.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

namespace {

// The image mapped as the loader maps it, without resolving imports or running anything.
class MappedImage {
public:
    // A failed load leaves base null, and Nt, Directory and At would then compute pointers from
    // address zero, so each test asserts base before calling them.
    MappedImage()
        : base(LoadLibraryExW(WideFromUtf8(PluginPath()).c_str(), nullptr,
                              DONT_RESOLVE_DLL_REFERENCES)) {}
    ~MappedImage() {
        if (base)
            FreeLibrary(base);
    }
    // e_lfanew is the distance from the image base to the NT headers. The 32-bit structure is
    // fixed here, so its optional header fields are read correctly only from a 32-bit image;
    // NothingRunsAtLoadOrUnload checks the machine type.
    const IMAGE_NT_HEADERS32* Nt() const {
        auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        return reinterpret_cast<const IMAGE_NT_HEADERS32*>(At(dos->e_lfanew));
    }
    // An entry whose VirtualAddress is 0 means the image has no such table, so the tests look at
    // that before following the address.
    const IMAGE_DATA_DIRECTORY& Directory(int which) const {
        return Nt()->OptionalHeader.DataDirectory[which];
    }
    // Adding an RVA to the base is enough because the image is mapped with its sections at their
    // virtual addresses; in a flat copy of the file the same offset would point elsewhere.
    const char* At(DWORD rva) const { return reinterpret_cast<const char*>(base) + rva; }

    HMODULE base;
};

// Windows ignores case in DLL names, so upper-casing the name makes the map key independent of how
// the linker spelled it. Taking unsigned char keeps the argument of toupper non-negative, as it
// requires.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

TEST(Identity, ExportsOnlyTheHeaderGetterUnderTheLibrarysName) {
    MappedImage image;
    ASSERT_NE(image.base, nullptr);
    const auto& dir = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(image.At(dir.VirtualAddress));
    EXPECT_STREQ(image.At(exports->Name), "Quorvantis_vis2.dll");
    // One count is of exported addresses, the other of exported names; checking both also rules
    // out an export by ordinal alone. These are assertions because names[0] is read next.
    ASSERT_EQ(exports->NumberOfFunctions, 1u);
    ASSERT_EQ(exports->NumberOfNames, 1u);
    auto* names = reinterpret_cast<const DWORD*>(image.At(exports->AddressOfNames));
    EXPECT_STREQ(image.At(names[0]), "winampVisGetHeader") << "undecorated: cdecl";
}

TEST(Identity, ImportsExactlyTheWin32CallsItMakes) {
    MappedImage image;
    ASSERT_NE(image.base, nullptr);
    const auto& dir = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    std::map<std::string, std::set<std::string>> imports;
    // The descriptor array carries no count: it ends at an entry whose Name is 0.
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.At(dir.VirtualAddress));
         d->Name != 0; ++d) {
        // Two descriptors for one DLL would merge into one set here, so the comparison depends on
        // neither their number nor their order.
        auto& functions = imports[Upper(image.At(d->Name))];
        // OriginalFirstThunk leads to the names of the functions; the parallel FirstThunk array is
        // the one a loader fills with addresses.
        for (auto* t = reinterpret_cast<const IMAGE_THUNK_DATA32*>(image.At(d->OriginalFirstThunk));
             t->u1.AddressOfData != 0; ++t) {
            // An import by ordinal has the top bit set and holds no RVA of a name, so this must be
            // ruled out before AddressOfData is followed.
            ASSERT_FALSE(IMAGE_SNAP_BY_ORDINAL32(t->u1.Ordinal)) << "imported by ordinal";
            functions.insert(
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(image.At(t->u1.AddressOfData))->Name);
        }
    }
    const std::map<std::string, std::set<std::string>> expected = {
        // The region; and the lookup of IsProcessorFeaturePresent, which the oldest systems
        // lack, so that it is no import.
        {"KERNEL32.DLL",
         {"CloseHandle", "CreateFileMappingA", "MapViewOfFile", "UnmapViewOfFile",
          "GetModuleHandleA", "GetProcAddress"}},
        {"USER32.DLL", {"MessageBoxW"}}, // the notice, the same Cyrillic on every system
    };
    // Comparing the whole maps fails on an import that is extra as well as on one that is missing.
    EXPECT_EQ(imports, expected);
}

TEST(Identity, NothingRunsAtLoadOrUnload) {
    MappedImage image;
    ASSERT_NE(image.base, nullptr);
    EXPECT_EQ(image.Nt()->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(image.Nt()->OptionalHeader.AddressOfEntryPoint, 0u) << "no entry point";
    EXPECT_EQ(image.Directory(IMAGE_DIRECTORY_ENTRY_TLS).VirtualAddress, 0u) << "no TLS callbacks";
}

// ---- version block -----------------------------------------------------------------------

class VersionBlock : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so Query is not called on an empty
    // block.
    void SetUp() override {
        const std::wstring path = WideFromUtf8(PluginPath());
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version block";
        block.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    }
    // The returned pointer leads into block, so it needs no freeing and is good only while block
    // is unchanged. The length is in bytes for the root and the translation, but in characters for
    // a string value.
    bool Query(const std::wstring& key, void** value, UINT* length) {
        return VerQueryValueW(block.data(), key.c_str(), value, length) != 0;
    }
    std::vector<char> block;
};

TEST_F(VersionBlock, FixedVersionsAndNoFlags) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(Query(L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    // The project's version (3.0.0.0), two 16-bit parts in each half.
    constexpr DWORD High = QUORVANTIS_VERSION_MAJOR << 16 | QUORVANTIS_VERSION_MINOR;
    constexpr DWORD Low = QUORVANTIS_VERSION_PATCH << 16 | QUORVANTIS_VERSION_TWEAK;
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, High);
    EXPECT_EQ(fixed->dwFileVersionLS, Low);
    EXPECT_EQ(fixed->dwProductVersionMS, High);
    EXPECT_EQ(fixed->dwProductVersionLS, Low);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionBlock, OneRussianTranslationInCodePage1251) {
    WORD* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(
        Query(L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // One translation is a language word and a code page word, 4 bytes in all; a second
    // translation would make it 8. 0x04E3 is 1251 in decimal.
    ASSERT_EQ(length, 2 * sizeof(WORD));
    EXPECT_EQ(translation[0], 0x0419);
    EXPECT_EQ(translation[1], 0x04E3);
}

struct VersionString {
    const wchar_t* key;
    const wchar_t* value;
};

// GoogleTest prints the parameter with this when a test fails. Only the key is written, since
// narrowing each wchar_t to a char suits its ASCII letters but would spoil the Cyrillic in a
// value.
std::ostream& operator<<(std::ostream& os, const VersionString& v) {
    return os << std::string(v.key, v.key + wcslen(v.key));
}

class VersionStrings : public VersionBlock, public testing::WithParamInterface<VersionString> {};

TEST_P(VersionStrings, Value) {
    wchar_t* value = nullptr;
    UINT length = 0;
    // The folder name is the translation pair as eight hex digits, language 0419 then code page
    // 04E3, so it must change together with the words checked above.
    ASSERT_TRUE(Query(std::wstring(L"\\StringFileInfo\\041904E3\\") + GetParam().key,
                      reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(std::wstring(value), GetParam().value);
}

// The empty wide literal before QUORVANTIS_VERSION_STRING joins with the narrow one and makes the
// whole literal wide.
INSTANTIATE_TEST_SUITE_P(
    VersionBlock, VersionStrings,
    testing::Values(
        VersionString{L"FileDescription", L"Visualization plug-in for WinAmp 2.* for Quorvantis 3"},
        VersionString{L"FileVersion", L"" QUORVANTIS_VERSION_STRING},
        VersionString{L"InternalName", L"Quorvantis_vis"},
        VersionString{L"LegalTrademarks", L"Quorvantis3"},
        VersionString{L"OriginalFilename", L"Quorvantis_vis"}, VersionString{L"ProductName", L""},
        VersionString{L"ProductVersion", L"" QUORVANTIS_VERSION_STRING},
        VersionString{L"Comments", L"Этот плагин используется Quorvantis-ом для вывода информации "
                                   L"при проигрывании музыки WinAmp-ом v. 2.*"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a test name, so a new key
        // must keep to them.
        const std::wstring key = info.param.key;
        return std::string(key.begin(), key.end());
    });

// ---- icon --------------------------------------------------------------------------------

#pragma pack(push, 2)
struct IconGroupEntry { // one image of an RT_GROUP_ICON resource
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    // The number of the RT_ICON resource that holds this image's pixels.
    WORD id;
};
// With packing of 2 the entries start at offset 6, right after the three words, and each takes 14
// bytes. Natural alignment of the DWORD would move them to offset 8 and misread each field.
struct IconGroup {
    WORD reserved, type, count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

// The last argument carries the address of the caller's int. Returning TRUE goes on with the
// enumeration; FALSE would end it at the first group.
BOOL CALLBACK CountName(HMODULE, LPCSTR, LPSTR, LONG_PTR count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

TEST(Identity, MainIconIsOne32By32ImageIn16Colours) {
    // As a data file the DLL serves resource lookups only; the handle is not a plain image base,
    // so header arithmetic like that of MappedImage does not apply to it.
    HMODULE data =
        LoadLibraryExW(WideFromUtf8(PluginPath()).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    int groups = 0;
    EnumResourceNamesA(data, RT_GROUP_ICON, CountName, reinterpret_cast<LONG_PTR>(&groups));
    EXPECT_EQ(groups, 1);

    HRSRC groupRes = FindResourceA(data, "MAINICON", RT_GROUP_ICON);
    ASSERT_NE(groupRes, nullptr);
    // LockResource gives a pointer into the loaded file, with nothing to release, so group and
    // bits are good only until FreeLibrary at the end.
    auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(data, groupRes)));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->type, 1);
    ASSERT_EQ(group->count, 1);
    const IconGroupEntry& e = group->entries[0];
    EXPECT_EQ(e.width, 32);
    EXPECT_EQ(e.height, 32);
    EXPECT_EQ(e.colours, 16);
    EXPECT_EQ(e.bitCount, 4);

    HRSRC imageRes = FindResourceA(data, MAKEINTRESOURCEA(e.id), RT_ICON);
    ASSERT_NE(imageRes, nullptr);
    auto* bits = static_cast<BYTE*>(LockResource(LoadResource(data, imageRes)));
    auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bits);
    EXPECT_EQ(header->biWidth, 32);
    EXPECT_EQ(header->biHeight, 64) << "image and mask";
    EXPECT_EQ(header->biBitCount, 4);
    // TRUE asks for an icon rather than a cursor, and 0x00030000 is the format version the
    // function expects.
    HICON icon = CreateIconFromResourceEx(bits, SizeofResource(data, imageRes), TRUE, 0x00030000,
                                          32, 32, LR_DEFAULTCOLOR);
    EXPECT_NE(icon, nullptr) << "Windows can draw it";
    if (icon)
        DestroyIcon(icon);
    FreeLibrary(data);
}

} // namespace
