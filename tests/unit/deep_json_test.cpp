// Files and replies that others can write, nested far deeper than anything
// the program writes: each reader refuses them as it refuses any other bad
// input, and the process survives. The deep part sits before further
// members, where an ordered object copies it while it grows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "backend/network/network_info.h"
#include "backend/startup/startup_operation.h"
#include "backend/update/maker_service.h"
#include "backend/wiring/helper_modes.h"
#include "base/json_read.h"
#include "core/settings.h"
#include "platform/known_folders.h"
#include "platform/linux/registry_store.h"
#include "platform/os_error.h"
#include "platform/win_env.h"
#include "support.h"

namespace brenvo {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

constexpr int kDeep = 100'000;
constexpr const char* kTooDeep = "嵌套超过 512 层";

std::string nested_arrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// `{"x": <deep>, ` put in front of the members of the object `text`.
std::string with_deep_member_first(const std::string& text, int depth = kDeep) {
    const std::size_t open = text.find('{');
    return text.substr(0, open + 1) + "\"x\":" + nested_arrays(depth) + "," + text.substr(open + 1);
}

TEST(DeepJson, TheSharedReaderTakes512LevelsAndRefusesOneMore) {
    using nlohmann::ordered_json;
    EXPECT_TRUE(read_json<ordered_json>(nested_arrays(kMaxJsonDepth)).value);
    const std::string deepest_object =
        std::string(kMaxJsonDepth - 1, '[') + "{\"a\":1}" + std::string(kMaxJsonDepth - 1, ']');
    EXPECT_TRUE(read_json<nlohmann::json>(deepest_object).value);
    for (const std::string& text :
         {nested_arrays(kMaxJsonDepth + 1), nested_arrays(kDeep), with_deep_member_first("{\"a\":1,\"b\":2}"),
          std::string(kMaxJsonDepth, '[') + "{}" + std::string(kMaxJsonDepth, ']')}) {
        const JsonRead<ordered_json> r = read_json<ordered_json>(text);
        EXPECT_FALSE(r.value);
        EXPECT_EQ(r.error, json_too_deep_text());
        EXPECT_THAT(r.error, HasSubstr(kTooDeep));
    }
    // Other faults keep the parser's own text; the caller's callback still sees every key.
    EXPECT_THAT(read_json<nlohmann::json>("[1,").error, HasSubstr("parse_error"));
    EXPECT_THAT(read_json<nlohmann::json>("{} x").error, HasSubstr("parse_error"));
    int keys = 0;
    const nlohmann::json::parser_callback_t count = [&](int, nlohmann::json::parse_event_t event,
                                                        nlohmann::json&) {
        if (event == nlohmann::json::parse_event_t::key) ++keys;
        return true;
    };
    EXPECT_TRUE(read_json<nlohmann::json>(R"({"a":{"b":1},"c":[{"d":2}]})", count).value);
    EXPECT_EQ(keys, 4);
}

TEST(DeepJson, SettingsFileLoadsAsDefaults) {
    test::TempDir dir;
    SettingsData custom;
    custom.dark_mode = true;
    custom.auto_release_threshold = 40;
    custom.page = Page::Repair;
    const std::string text = serialize_settings(custom);
    ASSERT_EQ(parse_settings(text), custom);

    test::write_file(dir / "settings.json", with_deep_member_first(text));
    EXPECT_EQ(load_settings_file(dir / "settings.json"), SettingsData{});
    test::write_file(dir / "settings.json",
                     text.substr(0, text.size() - 1) + ",\"x\":" + nested_arrays(kDeep) + "}");
    EXPECT_EQ(load_settings_file(dir / "settings.json"), SettingsData{});
}

// `levels` subkeys, each the only child of the one before.
std::string store_with_key_chain(int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "{\"last_write\":1,\"values\":[],\"subkeys\":{\"k\":";
        close += "}}";
    }
    return "{\"format\":\"brenvo-registry\",\"version\":1,\"HKCU\":" + open +
           "{\"last_write\":1,\"values\":[],\"subkeys\":{}}" + close +
           ",\"HKLM64\":{\"last_write\":1,\"values\":[],\"subkeys\":{}}"
           ",\"HKLM32\":{\"last_write\":1,\"values\":[],\"subkeys\":{}}}";
}

TEST(DeepJson, RegistryStoreWithADeepChainIsABadDatabaseAndStaysUntouched) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "registry.json";
    const std::string chain = store_with_key_chain(kDeep);
    const std::string deep_value =
        "{\"format\":\"brenvo-registry\",\"version\":1,\"HKCU\":{\"last_write\":1,\"values\":" +
        nested_arrays(kDeep) + ",\"subkeys\":{}},\"HKLM64\":{},\"HKLM32\":{}}";
    for (const std::string* text : {&chain, &deep_value}) {
        test::write_file(file, *text);
        RegistryStore store(file, [] { return true; });
        EXPECT_EQ(store.read_tree(RegistryRoot::Hkcu, "").error, regerr::kBadDatabase);
        EXPECT_EQ(store.check_key(RegistryRoot::Hklm64, "", RegistryAccess::Read), regerr::kBadDatabase);
        bool created = false;
        EXPECT_EQ(store.create_key(RegistryRoot::Hkcu, "Software", &created), regerr::kBadDatabase);
        EXPECT_EQ(test::read_file(file), *text);
    }
}

TEST(DeepJson, RegistryStoreKeepsEveryKeyItCanReadBack) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "registry.json";
    RegistryStore store(file, [] { return true; });

    // A path far deeper than the store holds is refused and writes nothing.
    std::string deep_path = "k";
    for (int i = 1; i < kDeep; ++i) deep_path += "\\k";
    bool created = true;
    EXPECT_EQ(store.create_key(RegistryRoot::Hkcu, deep_path, &created), oserr::kInvalidParameter);
    EXPECT_FALSE(created);
    EXPECT_FALSE(std::filesystem::exists(file));

    // The deepest key it takes is written, read back by another store and exported.
    auto chain = [](int levels) {
        std::string path = "k";
        for (int i = 1; i < levels; ++i) path += "\\k";
        return path;
    };
    int levels = kMaxJsonDepth;
    while (levels > 0 && store.create_key(RegistryRoot::Hkcu, chain(levels), &created) != 0) --levels;
    EXPECT_GE(levels, 200);
    const std::string path = chain(levels);
    RegistryStore reader(file, [] { return false; });
    EXPECT_EQ(reader.check_key(RegistryRoot::Hkcu, path, RegistryAccess::Read), 0);
    RegResult<std::string> exported = export_registry_text(reader, RegistryRoot::Hkcu, "");
    ASSERT_TRUE(exported.ok());
    EXPECT_THAT(exported.value, HasSubstr("[HKEY_CURRENT_USER\\" + path + "]\r\n"));
}

TEST(DeepJson, StartupFilesAreRefused) {
    const StartupFolderBackup record{"id", "Tool", "Startup", "/s/Tool.lnk", "/b/Tool.lnk"};
    const StartupOperationJson record_json = serialize_startup_folder_backup(record);
    ASSERT_TRUE(record_json.json);
    ASSERT_EQ(parse_startup_folder_backup(*record_json.json), record);
    EXPECT_EQ(parse_startup_folder_backup(with_deep_member_first(*record_json.json, 60'000)), std::nullopt);

    const std::string result = R"({"success":true,"message":"启动项状态已更新"})";
    ASSERT_TRUE(parse_elevated_startup_result(result).result);
    const ElevatedStartupResultParse deep_result =
        parse_elevated_startup_result(with_deep_member_first(result));
    EXPECT_FALSE(deep_result.result);
    EXPECT_THAT(deep_result.error, HasSubstr(kTooDeep));
}

TEST(DeepJson, HelperRequestsFailWithTheirParseText) {
    test::TempDir dir;
    // The program's own request folder, the one the registry-clean mode reads.
    KnownFolderTable folders;
    folders.set(KnownFolder::LocalAppData, dir / "local");
    set_known_folders_for_testing(&folders);
    const std::filesystem::path requests = dir / "local" / "brenvo" / "safety" / "startup-requests";
    const std::filesystem::path request = requests / "x.request.json", result = requests / "x.result.json";
    struct Case {
        const char* helper_switch;
        std::string text;
        const char* prefix;
    };
    const Case cases[] = {
        {"--brenvo-elevated-startup",
         with_deep_member_first(
             R"({"Approved":{"approval":{"root":"Hkcu","subkey":"S","value_name":"Tool"},"enabled":false}})"),
         "解析启动项请求失败："},
        {"--brenvo-elevated-startup",
         R"({"Approved":{"approval":{"root":"Hkcu","subkey":"S","value_name":"Tool"},"enabled":false,"x":)" +
             nested_arrays(kDeep) + "}}",
         "解析启动项请求失败："},
        {"--brenvo-elevated-registry-clean",
         "[" +
             with_deep_member_first(
                 R"({"name":"n","registry_root":"HKCU","registry_subkey":"S","reason":"r"})") +
             "]",
         "解析注册表清理请求失败："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        int calls = 0;
        HelperOperations ops{[&](const StartupOperation&) -> std::optional<std::string> {
                                 ++calls;
                                 return std::nullopt;
                             },
                             [&](const std::string&, const std::string&) {
                                 ++calls;
                                 return RegistryKeyCleanOutcome{};
                             }};
        test::write_file(request, c.text);
        EXPECT_EQ(run_helper_mode({c.helper_switch, request.string(), result.string()}, ops), 1);
        EXPECT_EQ(calls, 0);
        const std::string written = test::read_file(result);
        EXPECT_THAT(written, StartsWith(std::string("{\"success\":false,\"message\":\"") + c.prefix));
        EXPECT_THAT(written, HasSubstr(kTooDeep));
    }
    set_known_folders_for_testing(nullptr);
}

TEST(DeepJson, EnvironmentFileIsReportedAndIgnored) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "environment.json";
    test::write_file(file, with_deep_member_first(R"({"TEMP": "/srv/profile/Temp"})"));
    WindowsEnvironment env;
    const std::optional<std::string> problem = load_windows_environment_file(file, env);
    ASSERT_TRUE(problem);
    EXPECT_THAT(*problem, StartsWith(file.string() + "："));
    EXPECT_THAT(*problem, HasSubstr(kTooDeep));
    EXPECT_TRUE(env.variables().empty());
}

TEST(DeepJson, ServiceRepliesAndScriptOutputFail) {
    const std::string update = with_deep_member_first(R"({"code":1,"data":{"version":"1.2"}})");
    const UpdateDecode u = decode_update_response(update);
    EXPECT_FALSE(u.value);
    EXPECT_THAT(u.error, HasSubstr(kTooDeep));

    const AdDecode ad = decode_soft_use_ad_response(with_deep_member_first(R"({"code":1,"data":{}})"));
    EXPECT_FALSE(ad.value);
    EXPECT_THAT(ad.error, HasSubstr(kTooDeep));

    const NetworkInfoResult n = parse_network_info(with_deep_member_first(R"({"status":"已连接"})"));
    EXPECT_FALSE(n.report);
    EXPECT_THAT(n.error, StartsWith("解析网络信息失败："));
    EXPECT_THAT(n.error, HasSubstr(kTooDeep));
}

}  // namespace
}  // namespace brenvo
