#include "core/settings.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <thread>

#ifdef _WIN32
#include "fakes/sandbox_registry.h"
#else
#include "platform/linux/registry_store.h"
#endif
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/registry.h"
#include "support.h"

namespace brenvo {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

#ifdef _WIN32
using TestRegistry = test::SandboxRegistry;
std::unique_ptr<TestRegistry> make_registry(const std::filesystem::path&) {
    return std::make_unique<TestRegistry>();
}
#else
using TestRegistry = RegistryStore;
std::unique_ptr<TestRegistry> make_registry(const std::filesystem::path& dir) {
    return std::make_unique<TestRegistry>(dir / "registry.json", [] { return false; });
}
#endif

// The system's text for an error: this machine's are fixed; Windows words
// them in the user's language.
std::string system_text(int code, const char* here) {
#ifdef _WIN32
    return os_error_text(code);
#else
    return here;
#endif
}

const char* kAllKeys = R"({
  "auto_release_enabled": true,
  "auto_release_threshold": 90,
  "dark_mode": true,
  "minimize_to_tray": true,
  "launch_on_startup": false,
  "dns_preset": "Custom",
  "dns_custom_primary": "9.9.9.9",
  "dns_custom_secondary": "149.112.112.112",
  "page": "Cleaner"
})";

// The full text with one line changed or removed.
std::string with(const std::string& key, const std::string& replacement) {
    std::string text = kAllKeys;
    auto at = text.find("\"" + key + "\"");
    auto end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    bool last = line.back() != ',';
    std::string repl = replacement.empty() ? "" : "\"" + key + "\": " + replacement + (last ? "" : ",");
    text.replace(at, end - at, repl);
    return text;
}

class SettingsFile : public testing::Test {
protected:
    void SetUp() override {
        store_ = make_registry(dir_.path());
        set_registry_for_testing(store_.get());
    }
    void TearDown() override {
        wait_for_settings_saves();
        fail_next_settings_writes_for_testing(0, 0);
        set_registry_for_testing(nullptr);
    }
    SettingsData load_text(const std::string& text) {
        write_file(dir_ / "settings.json", text);
        return load_settings_file(dir_ / "settings.json");
    }
    TempDir dir_;
    std::unique_ptr<TestRegistry> store_;
};

TEST_F(SettingsFile, DefaultsAndTheExactText) {
    SettingsData d;
    EXPECT_FALSE(d.auto_release_enabled);
    EXPECT_EQ(d.auto_release_threshold, 82);
    EXPECT_FALSE(d.dark_mode);
    EXPECT_FALSE(d.minimize_to_tray);
    EXPECT_FALSE(d.launch_on_startup);
    EXPECT_EQ(d.dns_preset, DnsPreset::Auto);
    EXPECT_EQ(d.dns_custom_primary, "1.1.1.1");
    EXPECT_EQ(d.dns_custom_secondary, "1.0.0.1");
    EXPECT_EQ(d.page, Page::Dashboard);
    EXPECT_EQ(serialize_settings(d),
              "{\n"
              "  \"auto_release_enabled\": false,\n"
              "  \"auto_release_threshold\": 82,\n"
              "  \"dark_mode\": false,\n"
              "  \"minimize_to_tray\": false,\n"
              "  \"launch_on_startup\": false,\n"
              "  \"dns_preset\": \"Auto\",\n"
              "  \"dns_custom_primary\": \"1.1.1.1\",\n"
              "  \"dns_custom_secondary\": \"1.0.0.1\",\n"
              "  \"page\": \"Dashboard\"\n"
              "}");
}

TEST_F(SettingsFile, RoundTripThroughTheWriter) {
    SettingsData s;
    s.auto_release_enabled = true;
    s.auto_release_threshold = 255;
    s.dark_mode = true;
    s.dns_preset = DnsPreset::Tencent;
    s.dns_custom_primary = "a\"b\\c\n中";
    s.page = Page::Uninstall;
    auto path = dir_ / "roaming" / "brenvo" / "settings.json";  // folder created by the save
    std::optional<std::string> outcome = "not called";
    save_settings(s, path, [&](const std::optional<std::string>& e) { outcome = e; });
    wait_for_settings_saves();
    EXPECT_EQ(outcome, std::nullopt);
    EXPECT_EQ(load_settings_file(path), s);
    EXPECT_EQ(read_file(path), serialize_settings(s));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

TEST_F(SettingsFile, PathUnderRoamingAppDataOrTheWorkingDirectory) {
    EXPECT_EQ(settings_file_path(std::filesystem::path("/home/u/.config")),
              "/home/u/.config/brenvo/settings.json");
    EXPECT_EQ(settings_file_path(std::nullopt), "settings.json");
    KnownFolderTable folders;
    set_known_folders_for_testing(&folders);
    EXPECT_EQ(settings_file_path(), "settings.json");
    folders.set(KnownFolder::RoamingAppData, dir_.path());
    EXPECT_EQ(settings_file_path(), dir_ / "brenvo" / "settings.json");
    set_known_folders_for_testing(nullptr);
}

TEST_F(SettingsFile, ValidVariations) {
    SettingsData expected;
    expected.auto_release_enabled = true;
    expected.auto_release_threshold = 90;
    expected.dark_mode = true;
    expected.minimize_to_tray = true;
    expected.dns_preset = DnsPreset::Custom;
    expected.dns_custom_primary = "9.9.9.9";
    expected.dns_custom_secondary = "149.112.112.112";
    expected.page = Page::Cleaner;
    EXPECT_EQ(load_text(kAllKeys), expected);
    // Any key order, unknown keys, white space after the object.
    EXPECT_EQ(load_text(R"({"page":"Cleaner","extra":{"x":[1,2]},"dns_custom_secondary":"149.112.112.112",
        "dns_custom_primary":"9.9.9.9","dns_preset":"Custom","launch_on_startup":false,"minimize_to_tray":true,
        "dark_mode":true,"auto_release_threshold":90,"auto_release_enabled":true}  )"
                        "\n\t"),
              expected);
    // Only dark_mode may be missing: it reads as false.
    expected.dark_mode = false;
    EXPECT_EQ(load_text(with("dark_mode", "")), expected);
    EXPECT_EQ(load_text(with("auto_release_threshold", "0")).auto_release_threshold, 0);
}

TEST_F(SettingsFile, InvalidFilesLoadAsAllDefaults) {
    const SettingsData defaults;
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"missing page", with("page", "")},
        {"missing threshold", with("auto_release_threshold", "")},
        {"missing primary", with("dns_custom_primary", "")},
        {"threshold 300", with("auto_release_threshold", "300")},
        {"threshold -1", with("auto_release_threshold", "-1")},
        {"threshold 82.5", with("auto_release_threshold", "82.5")},
        {"threshold as text", with("auto_release_threshold", "\"82\"")},
        {"bool as number", with("minimize_to_tray", "1")},
        {"dark_mode null", with("dark_mode", "null")},
        {"unknown page", with("page", "\"Home\"")},
        {"page in lower case", with("page", "\"cleaner\"")},
        {"unknown preset", with("dns_preset", "\"OpenDNS\"")},
        {"preset as index", with("dns_preset", "6")},
        {"address as number", with("dns_custom_secondary", "1")},
        {"duplicate key", with("page", "\"Cleaner\",\n  \"page\": \"Cleaner\"")},
        {"duplicate dark_mode", with("dark_mode", "true,\n  \"dark_mode\": true")},
        {"trailing text", std::string(kAllKeys) + " x"},
        {"two objects", std::string(kAllKeys) + "{}"},
        {"array", "[" + std::string(kAllKeys) + "]"},
        {"empty", ""},
        {"invalid UTF-8", with("dns_custom_primary", "\"\xC3\x28\"")},
        {"truncated", std::string(kAllKeys).substr(0, 60)},
    };
    for (const auto& c : cases) EXPECT_EQ(load_text(c.text), defaults) << c.what;
    EXPECT_EQ(load_settings_file(dir_ / "missing.json"), defaults);
    EXPECT_EQ(load_settings_file(dir_.path()), defaults);  // a folder cannot be read as the file
#ifndef _WIN32                                             // no FIFOs in a Windows folder
    // Nor a FIFO, which would hold the start until another program wrote to it.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.json").c_str(), 0600), 0);
    EXPECT_EQ(load_settings_file(dir_ / "fifo.json"), defaults);
#endif
    // A duplicate key deeper down is not the settings' business.
    EXPECT_NE(load_text(with("page", "\"Cleaner\",\n  \"x\": {\"a\": 1, \"a\": 2}")), defaults);
}

// Nine short values take a few hundred bytes: a file past 1 MiB is a damaged
// one, loaded as all defaults without being read, even when its settings are
// valid JSON (blanks may follow the object).
TEST_F(SettingsFile, AFilePastItsBoundLoadsAsAllDefaults) {
    const std::string text = kAllKeys;
    EXPECT_NE(load_text(text + std::string((1u << 20) - text.size(), ' ')), SettingsData{}) << "at the bound";
    EXPECT_EQ(load_text(text + std::string((1u << 20) - text.size() + 1, ' ')), SettingsData{});
#ifndef _WIN32
    // 2 GB of nothing, as a disk shows a file that was only ever sized.
    ASSERT_EQ(::truncate((dir_ / "settings.json").c_str(), 2ll << 30), 0);
    EXPECT_EQ(load_settings_file(dir_ / "settings.json"), SettingsData{});
#endif
}

TEST_F(SettingsFile, ShownPageIsCorrectedOnLoad) {
    struct Case {
        const char* stored;
        Page loaded;
    } cases[] = {{"\"Memory\"", Page::Dashboard}, {"\"Settings\"", Page::Dashboard},
                 {"\"Dns\"", Page::Network},      {"\"Logs\"", Page::Logs},
                 {"\"Network\"", Page::Network},  {"\"QuickAccess\"", Page::QuickAccess}};
    for (const auto& c : cases) EXPECT_EQ(load_text(with("page", c.stored)).page, c.loaded) << c.stored;
    // parse_settings itself keeps the page as written.
    EXPECT_EQ(parse_settings(with("page", "\"Dns\""))->page, Page::Dns);
}

TEST_F(SettingsFile, FailedSaveIsReportedAndKeepsTheOldFile) {
    auto path = dir_ / "settings.json";
    SettingsData old;
    old.page = Page::Logs;
    save_settings(old, path);
    wait_for_settings_saves();

    fail_next_settings_writes_for_testing(oserr::kDiskFull);
    SettingsData next;
    next.dark_mode = true;
    std::optional<std::string> outcome;
    save_settings(next, path, [&](const std::optional<std::string>& e) { outcome = e; });
    wait_for_settings_saves();
    EXPECT_EQ(outcome, system_text(oserr::kDiskFull, "磁盘空间不足。 (os error 112)"));
    EXPECT_EQ(read_file(path), serialize_settings(old));
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(SettingsFile, WriterThatCannotStartFailsThatSaveAndTheNextOneWrites) {
    auto path = dir_ / "settings.json";
    fail_next_settings_writer_starts_for_testing();
    std::optional<std::string> outcome;
    bool called = false;
    save_settings(SettingsData{}, path, [&](const std::optional<std::string>& e) {
        called = true;
        outcome = e;
    });
    // Completed at once, on this thread: nothing is left waiting for a writer.
    EXPECT_TRUE(called);
    EXPECT_EQ(outcome, system_text(oserr::kNotEnoughMemory, "存储空间不足，无法处理此命令。 (os error 8)"));
    wait_for_settings_saves();  // returns: no writer is counted as running
    EXPECT_FALSE(std::filesystem::exists(path));

    SettingsData next;
    next.page = Page::Repair;
    outcome = "unset";
    save_settings(next, path, [&](const std::optional<std::string>& e) { outcome = e; });
    wait_for_settings_saves();
    EXPECT_EQ(outcome, std::nullopt);
    EXPECT_EQ(read_file(path), serialize_settings(next));
}

TEST_F(SettingsFile, SaveIntoAFolderThatCannotBeCreated) {
    write_file(dir_ / "blocker", "a file, not a folder");
    std::optional<std::string> outcome;
    save_settings(SettingsData{}, dir_ / "blocker" / "brenvo" / "settings.json",
                  [&](const std::optional<std::string>& e) { outcome = e; });
    wait_for_settings_saves();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_NE(outcome->find("(os error"), std::string::npos) << *outcome;
}

TEST_F(SettingsFile, SaveWithoutAPathFailsAndWritesNothing) {
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    std::optional<std::string> outcome;
    save_settings(SettingsData{}, {}, [&](const std::optional<std::string>& e) { outcome = e; });
    wait_for_settings_saves();
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_NE(outcome->find("(os error 3)"), std::string::npos) << *outcome;
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(SettingsFile, RacingSavesNeverTearTheFileAndTheLastWins) {
    auto path = dir_ / "settings.json";
    // Distinct snapshots of very different lengths, so a torn or interleaved
    // write could not parse as any of them.
    std::vector<SettingsData> snapshots(8);
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        snapshots[i].auto_release_threshold = static_cast<std::uint8_t>(i);
        snapshots[i].dns_custom_primary = std::string(1 + i * 100000, 'a' + static_cast<char>(i));
    }
    std::atomic<int> completed{0};
    std::atomic<bool> stop{false};
    std::atomic<int> bad_reads{0};
    std::thread reader([&] {
        bool seen = false;
        while (!stop) {
            std::string text = read_file(path);
            if (text.empty() && !seen) continue;  // not written yet
#ifdef _WIN32
            // While a rename replaces the file, Windows refuses to open it
            // for a moment; what does open must be whole.
            if (text.empty()) continue;
#endif
            seen = true;
            auto parsed = parse_settings(text);
            if (!parsed || parsed->dns_custom_primary.size() != 1 + parsed->auto_release_threshold * 100000u)
                ++bad_reads;
        }
    });
    std::vector<std::thread> savers;
    for (int round = 0; round < 20; ++round)
        for (const auto& s : snapshots)
            savers.emplace_back([&, s] { save_settings(s, path, [&](const auto&) { ++completed; }); });
    for (auto& t : savers) t.join();
    save_settings(snapshots[3], path, [&](const auto&) { ++completed; });
    wait_for_settings_saves();
    stop = true;
    reader.join();
    EXPECT_EQ(bad_reads, 0);
    EXPECT_EQ(completed, 20 * 8 + 1);
    EXPECT_EQ(load_settings_file(path), snapshots[3]);
}

TEST_F(SettingsFile, RunValueTurnsStartWithWindowsOn) {
    auto path = dir_ / "settings.json";
    write_file(path, kAllKeys);  // launch_on_startup false
    EXPECT_FALSE(load_startup_settings(path).launch_on_startup);

    EXPECT_EQ(write_autostart_value(true, "/opt/brenvo/brenvo"), std::nullopt);
    auto key = open_registry_key(RegistryRoot::Hkcu, kRunKeyPath);
    ASSERT_TRUE(key.ok());
    auto value = key.value.query_value(kRunValueName);
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value.value.type, regtype::kSz);
    EXPECT_EQ(value.value.data, reg_sz_data("\"/opt/brenvo/brenvo\""));
    EXPECT_TRUE(load_startup_settings(path).launch_on_startup);
    EXPECT_TRUE(load_startup_settings(dir_ / "missing").launch_on_startup);  // defaults, then the Run value

    // A blank value does not count.
    ASSERT_EQ(key.value.query_value(kRunValueName).error, 0);
    ASSERT_TRUE(create_registry_key(RegistryRoot::Hkcu, kRunKeyPath).value.set_string(kRunValueName, " \t") ==
                0);
    EXPECT_FALSE(load_startup_settings(path).launch_on_startup);

    // Off deletes it; off again, with nothing to delete, still succeeds.
    EXPECT_EQ(write_autostart_value(false, ""), std::nullopt);
    EXPECT_FALSE(autostart_value_present());
    EXPECT_EQ(write_autostart_value(false, ""), std::nullopt);

    // The Run value never turns a stored true off.
    write_file(path, with("launch_on_startup", "true"));
    EXPECT_TRUE(load_startup_settings(path).launch_on_startup);
}

TEST_F(SettingsFile, RunValueWriteFailuresCarryTheSystemText) {
    store_->fail_next_operations(RegistryRoot::Hkcu, kRunKeyPath, oserr::kAccessDenied, 5);
    EXPECT_EQ(write_autostart_value(true, "/opt/brenvo"),
              system_text(oserr::kAccessDenied, "拒绝访问。 (os error 5)"));
    EXPECT_FALSE(autostart_value_present());
}

}  // namespace
}  // namespace brenvo
