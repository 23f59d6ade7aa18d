// The real program on a profile whose registry store is no file of ours (a
// FIFO, a link to /dev/zero): the window comes up as over a damaged store,
// and a change of the registry says that it is damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QQuickItem>
#include <filesystem>
#include <functional>
#include <string>

#include "e2e_support.h"
#include "qml_support.h"

namespace brenvo::test {
namespace {

bool logged(EndToEndApp& app, const std::function<bool(const std::string&)>& matches) {
    for (const auto& row : app.port().get_log_rows())
        if (matches(row.message)) return true;
    return false;
}

TEST(EndToEndRegistryStore, TheWindowComesUpOverAStoreThatIsNoFile) {
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    } kinds[] = {
        {"a FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        EndToEndApp app;
        const std::filesystem::path store = app.layout().registry_file();
        std::filesystem::create_directories(store.parent_path());
        k.make(store);
        ASSERT_TRUE(app.start());
        EXPECT_TRUE(app.window()->isExposed());
        // The start-up's update check (to a loopback address nothing answers)
        // ends with a status of its own; on a slow run it ended after the
        // switch's and replaced it.
        ASSERT_TRUE(app.wait_until([&] {
            return logged(app, [](const std::string& m) { return m.rfind("检查更新失败", 0) == 0; });
        }));

        ASSERT_TRUE(app.click("settings_button"));
        ASSERT_TRUE(app.wait_until([&] { return app.port().get_settings_open(); }));
        app.settle();
        QQuickItem* startup = child_item(app.item("setting_startup"), "setting_switch");
        ASSERT_TRUE(app.click(startup));
        ASSERT_TRUE(app.wait_until([&] { return app.port().get_busy_text() == "开机启动设置失败"; }));
        // The launch report may log after it, so the entry is sought, not
        // taken from the top.
        EXPECT_TRUE(logged(app, [](const std::string& m) {
            return m == "开机启动设置失败：配置注册表数据库损坏。 (os error 1009)";
        }));
        EXPECT_FALSE(app.port().get_launch_on_startup());
        // What stands at the store's name is left as it is.
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(store)));
    }
}

}  // namespace
}  // namespace brenvo::test
