#include "backend/pages/program_icons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/test_registry.h"
#include "platform/icon_extract.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/software_inventory.h"

namespace brenvo {

void PrintTo(const IconLocation& l, std::ostream* os) {
    *os << "{" << l.file << ", " << l.index << "}";
}

namespace {

using test::TempDir;
using test::write_file;

// Drive C in a temporary folder, the Windows environment and a registry.
class IconMachine : public ::testing::Test {
protected:
    IconMachine() : store_(dir_ / "registry.json", [] { return true; }) {
        env_.map_drive('C', dir_ / "C");
        env_.set("ProgramFiles", "C:\\Program Files");
        set_windows_environment_for_testing(&env_);
        set_registry_for_testing(&store_);
    }
    ~IconMachine() override {
        set_registry_for_testing(nullptr);
        set_windows_environment_for_testing(nullptr);
    }
    // The local path of C:\<rel>, created as a file (or a folder with a trailing "\").
    std::filesystem::path on_c(const std::string& rel) {
        const std::filesystem::path p = join_windows_subpath(dir_ / "C", rel);
        if (rel.back() == '\\')
            std::filesystem::create_directories(p);
        else
            write_file(p, "MZ");
        return p;
    }
    std::filesystem::path c(const std::string& rel) const { return join_windows_subpath(dir_ / "C", rel); }

    TempDir dir_;
    WindowsEnvironment env_;
    test::TestRegistry store_;
};

SoftwareItem app_item() {
    SoftwareItem it;
    it.display_name = "App";
    it.root_label = "HKLM64";
    return it;
}

TEST_F(IconMachine, IconValues) {
    on_c("Program Files\\App\\app.exe");
    on_c("App\\app.ico");
    on_c("App\\app.exe");
    struct Case {
        const char* text;
        std::optional<std::pair<std::string, std::int32_t>> expected;  // C:\ path, index
    } cases[] = {
        {"C:\\Program Files\\App\\app.exe,0", {{"Program Files\\App\\app.exe", 0}}},
        {"\"C:\\Program Files\\App\\app.exe\",-101", {{"Program Files\\App\\app.exe", -101}}},
        {"  \"C:\\Program Files\\App\\app.exe\" , +7 ", {{"Program Files\\App\\app.exe", 7}}},
        {"C:\\App\\app.ico", {{"App\\app.ico", 0}}},
        {"%ProgramFiles%\\App\\app.exe,1", {{"Program Files\\App\\app.exe", 1}}},
        // Not an index: the whole text is the path, then the program inside it.
        {"C:\\App\\app.exe,abc", {{"App\\app.exe", 0}}},
        {"C:\\App\\app.exe /uninstall", {{"App\\app.exe", 0}}},
        // A doubled sign or a number out of range reads as 0.
        {"C:\\App\\app.exe,--1", {{"App\\app.exe", 0}}},
        {"C:\\App\\app.exe,99999999999", {{"App\\app.exe", 0}}},
        // A folder gives its executable.
        {"C:\\Program Files\\App", {{"Program Files\\App\\app.exe", 0}}},
        {"C:\\App\\missing.exe,0", std::nullopt},
        {"app.exe", std::nullopt},  // relative: no fixed place
        {"\"\",3", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& k : cases) {
        std::optional<IconLocation> got = parse_icon_location(k.text, app_item());
        if (!k.expected) {
            EXPECT_FALSE(got) << k.text;
            continue;
        }
        EXPECT_EQ(got, (IconLocation{c(k.expected->first), k.expected->second})) << k.text;
    }
}

TEST(ProductCodes, FindAndPack) {
    const std::string code = "{12345678-9ABC-DEF0-1234-56789ABCDEF0}";
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    } finds[] = {
        {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{12345678-9abc-def0-1234-56789abcdef0}",
         code},
        {"MsiExec.exe /X{12345678-9ABC-DEF0-1234-56789ABCDEF0} /qn", code},
        {"{bad}{12345678-9ABC-DEF0-1234-56789ABCDEF0}{FFFFFFFF-9ABC-DEF0-1234-56789ABCDEF0}", code},
        {"{12345678-9ABC-DEF0-1234-56789ABCDEF}", std::nullopt},   // one digit short
        {"{12345678+9ABC-DEF0-1234-56789ABCDEF0}", std::nullopt},  // "+" for a dash
        {"{1234567G-9ABC-DEF0-1234-56789ABCDEF0}", std::nullopt},  // not hexadecimal
        {"{12345678-9ABC-DEF0-1234-56789ABCDEF0", std::nullopt},   // no closing brace
    };
    for (const Case& k : finds) EXPECT_EQ(find_product_code(k.text), k.expected) << k.text;

    EXPECT_EQ(pack_product_code(code), "87654321CBA90FED21436587A9CBED0F");
    EXPECT_EQ(pack_product_code("{12345678-9abc-def0-1234-56789abcdef0}"),
              "87654321CBA90FED21436587A9CBED0F");
    EXPECT_EQ(pack_product_code("{12345678-9ABC-DEF0-1234-56789ABCDE}"), std::nullopt);
}

TEST_F(IconMachine, ProductIconOfAnInstallerProgramPerUserFirst) {
    const std::string packed = "87654321CBA90FED21436587A9CBED0F";
    on_c("Windows\\Installer\\user.ico");
    on_c("Windows\\Installer\\machine.ico");
    auto product = [&](RegistryRoot root, const std::string& base, const char* icon) {
        auto k = create_registry_key(store_, root, base + packed);
        ASSERT_EQ(k.error, 0);
        ASSERT_EQ(k.value.set_string("ProductIcon", icon), 0);
    };
    product(RegistryRoot::Hklm32, "Software\\Classes\\Installer\\Products\\",
            "C:\\Windows\\Installer\\machine.ico");
    product(RegistryRoot::Hkcu, "Software\\Microsoft\\Installer\\Products\\",
            "C:\\Windows\\Installer\\user.ico");

    SoftwareItem msi = app_item();
    msi.registry_key = std::string(kUninstallKeyPath) + "\\{12345678-9abc-def0-1234-56789abcdef0}";
    msi.uninstall_string = "MsiExec.exe /X{12345678-9ABC-DEF0-1234-56789ABCDEF0}";
    EXPECT_EQ(find_program_icon(msi), (IconLocation{c("Windows\\Installer\\user.ico"), 0}));
    ASSERT_EQ(store_.delete_tree(RegistryRoot::Hkcu, "Software\\Microsoft\\Installer\\Products\\" + packed),
              0);
    EXPECT_EQ(find_program_icon(msi), (IconLocation{c("Windows\\Installer\\machine.ico"), 0}));
    // An icon value of the entry itself comes first.
    msi.display_icon = "C:\\Windows\\Installer\\user.ico,2";
    EXPECT_EQ(find_program_icon(msi), (IconLocation{c("Windows\\Installer\\user.ico"), 2}));
}

TEST_F(IconMachine, FolderGivesTheExecutableThatFitsTheName) {
    on_c("Program Files\\App\\unins000.exe");
    on_c("Program Files\\App\\App Updater.exe");
    on_c("Program Files\\App\\app.exe");
    on_c("Program Files\\App\\Helper.EXE");
    on_c("Program Files\\App\\readme.txt");
    on_c("Program Files\\App\\plugins.exe\\");  // a folder, never a candidate
    SoftwareItem item = app_item();
    item.install_location = "C:\\Program Files\\App\\";
    EXPECT_EQ(find_program_icon(item), (IconLocation{c("Program Files\\App\\app.exe"), 0}));

    ExeListing listing = list_exe_files(c("Program Files\\App"));
    std::vector<std::string> names;
    while (auto f = next_exe_file(listing)) names.push_back(f->filename().string());
    EXPECT_THAT(names,
                testing::UnorderedElementsAre("unins000.exe", "App Updater.exe", "app.exe", "Helper.EXE"));

    // Without app.exe every candidate is auxiliary; the one whose name holds
    // the program's comes first, and an icon value's index is not used.
    std::filesystem::remove(c("Program Files\\App\\app.exe"));
    EXPECT_EQ(resolve_icon_file("C:\\Program Files\\App", 5, item),
              (IconLocation{c("Program Files\\App\\App Updater.exe"), 0}));
}

// Icons drawn as scripted: each pixel either blends its own BGRA over the
// buffer (an icon with alpha) or, without alpha, writes its colour when
// opaque, inverts the buffer (the XOR part of a classic icon) or leaves it.
struct ScriptedPixel {
    enum Kind { Blend, Opaque, Invert, Clear } kind;
    std::uint8_t b = 0, g = 0, r = 0, a = 0;
};

class ScriptedIcon : public ExtractedIcon {
public:
    explicit ScriptedIcon(std::vector<ScriptedPixel> px) : px_(std::move(px)) {}
    bool draw(std::span<std::uint8_t> bgra, int size) const override {
        if (fail) return false;
        for (std::size_t i = 0; i < px_.size(); ++i) {
            std::uint8_t* d = bgra.data() + i * 4;
            const ScriptedPixel& p = px_[i];
            switch (p.kind) {
                case ScriptedPixel::Blend:  // drawn onto a fully transparent buffer in these tests
                    d[0] = p.b, d[1] = p.g, d[2] = p.r, d[3] = p.a;
                    break;
                case ScriptedPixel::Opaque:
                    d[0] = p.b, d[1] = p.g, d[2] = p.r;
                    break;
                case ScriptedPixel::Invert:
                    for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(255 - d[c]);
                    break;
                case ScriptedPixel::Clear:
                    break;
            }
        }
        return true;
    }
    bool fail = false;

private:
    std::vector<ScriptedPixel> px_;
};

class ScriptedExtractor : public IconExtractor {
public:
    std::unique_ptr<ExtractedIcon> extract(const std::filesystem::path&, std::int32_t index,
                                           int size) override {
        asked.push_back(index);
        if (index != serves) return nullptr;
        auto icon = std::make_unique<ScriptedIcon>(pixels);
        icon->fail = fail_draw;
        return icon;
    }
    std::vector<ScriptedPixel> pixels;
    std::int32_t serves = 0;
    bool fail_draw = false;
    std::vector<std::int32_t> asked;
};

std::vector<std::uint8_t> first_pixels(const ui::Image& img, std::size_t n) {
    return std::vector<std::uint8_t>(img.rgba.begin(), img.rgba.begin() + static_cast<std::ptrdiff_t>(n * 4));
}

TEST(ProgramPicture, BothAlphaWays) {
    ScriptedExtractor x;
    set_icon_extractor(&x);
    // Its own alpha: colours multiplied by it, rounded.
    x.pixels = {{ScriptedPixel::Blend, 200, 100, 50, 128},
                {ScriptedPixel::Blend, 255, 255, 255, 0},
                {ScriptedPixel::Blend, 10, 20, 30, 255}};
    ui::Image img = draw_program_icon({"/icons/app.ico", 0});
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 64);
    ASSERT_EQ(img.rgba.size(), 64u * 64u * 4u);
    EXPECT_EQ(first_pixels(img, 3),
              (std::vector<std::uint8_t>{25, 50, 100, 128, 0, 0, 0, 0, 30, 20, 10, 255}));
    EXPECT_EQ(img.rgba.back(), 0);  // untouched pixels stay transparent

    // No alpha at all: drawn on black and on white. Where both agree the
    // pixel is opaque, where the white shows through it is transparent; an
    // inverting pixel is lighter on black and counts as opaque.
    x.pixels = {{ScriptedPixel::Opaque, 0, 0, 255}, {ScriptedPixel::Clear}, {ScriptedPixel::Invert}};
    img = draw_program_icon({"/icons/classic.ico", 0});
    EXPECT_EQ(first_pixels(img, 3),
              (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255}));

    // An index the first extraction cannot serve is tried again as 0.
    x.asked.clear();
    img = draw_program_icon({"/icons/app.exe", -5});
    EXPECT_EQ(x.asked, (std::vector<std::int32_t>{-5, 0}));
    EXPECT_FALSE(img.empty());
    x.asked.clear();
    EXPECT_TRUE(draw_program_icon({"/icons/app.exe", 3}).empty());
    EXPECT_EQ(x.asked, (std::vector<std::int32_t>{3}));

    x.fail_draw = true;
    EXPECT_TRUE(draw_program_icon({"/icons/app.ico", 0}).empty());
    set_icon_extractor(nullptr);
    // Without a reader nothing is drawn and the row keeps its glyph.
    x.fail_draw = false;
    EXPECT_TRUE(draw_program_icon({"/icons/app.ico", 0}).empty());
}

}  // namespace
}  // namespace brenvo
