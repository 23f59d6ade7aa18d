#pragma once
// End-to-end runs: the real windowed session (QML window offscreen, the real
// application setup and backend, real worker threads) on a throw-away
// Windows profile. Nothing of the machine's own folders, registry or memory
// is touched.
//
//   EndToEndApp app;                              // the profile, services installed
//   write_file(app.temp() / "a.tmp", "junk");     // fixtures in the profile
//   app.start();                                  // load, setup, show
//   app.click("overview_clean_button");           // a click as a person makes it
//   ASSERT_TRUE(app.wait_until([&] { return !app.port().get_quick_clean_running(); }));
//
// The profile is the one of fakes/windows_profile.h in a temporary folder.
// The registry is a store file of the profile, found through XDG_DATA_HOME
// by this process and by the helper programs it starts (reg.exe export is the
// program's own `brenvo-reg`); every other Windows program is the fake of
// tests/fakes/fake_program.h, which answers nothing unless told. Memory
// release goes to a fake memory service.
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fakes/fake_program.h"
#include "fakes/fake_system.h"
#include "fakes/windows_profile.h"
#include "platform/known_folders.h"
#include "platform/linux/registry_store.h"
#include "platform/win_env.h"
#include "support.h"
#include "window/main_window.h"

namespace brenvo {
class WindowedSession;
}

namespace brenvo::test {

class EndToEndApp {
public:
    EndToEndApp();
    ~EndToEndApp();
    EndToEndApp(const EndToEndApp&) = delete;
    EndToEndApp& operator=(const EndToEndApp&) = delete;

    // ---- The profile (ready before start)
    const std::filesystem::path& root() const { return dir_.path(); }
    const WindowsProfileLayout& layout() const { return layout_; }
    std::filesystem::path drive_c() const { return layout_.drive_c(); }
    // The local folder of a Windows path of the profile ("C:\\Windows\\Temp").
    std::filesystem::path local(std::string_view windows_path) const { return layout_.local(windows_path); }
    std::filesystem::path profile() const { return layout_.profile(); }
    std::filesystem::path temp() const { return layout_.temp(); }
    std::filesystem::path local_appdata() const { return layout_.local_appdata(); }
    std::filesystem::path roaming() const { return layout_.roaming(); }
    std::filesystem::path programdata() const { return layout_.programdata(); }
    std::filesystem::path windows() const { return layout_.windows(); }
    std::filesystem::path user_folder(KnownFolder folder) const;
    // <LocalAppData>\brenvo\safety and its quarantine.
    std::filesystem::path data_root() const { return local_appdata() / "brenvo" / "safety"; }
    std::filesystem::path quarantine_dir() const { return data_root() / "quarantine"; }
    // The lines of moved items (test::moved_manifest_lines, which also fails
    // a move left unsettled) of every manifest.jsonl below the quarantine,
    // in path order.
    std::vector<std::string> manifest_lines() const;

    // More variables or drives before start().
    WindowsEnvironment& env() { return layout_.env(); }
    // The registry as the program sees it (a standard user), and through an
    // administrator's handle for writing fixtures under HKLM.
    RegistryStore& registry() { return user_; }
    RegistryStore& admin_registry() { return admin_; }
    // The Windows programs (all but reg.exe); script answers go here.
    FakePrograms& programs() { return programs_; }
    FakeMemoryService& memory() { return memory_; }
    // Written to settings.json before start() when set.
    void write_settings(const std::string& json);

    // ---- The program
    // Loads the window hidden, runs the application setup, shows it and waits
    // until it is exposed. Fails the test (and returns false) when it cannot.
    bool start();
    bool started() const { return session_ != nullptr; }
    QQuickWindow* window() const;
    ui::MainWindow& port();
    // The visual item with that objectName (nullptr when there is none).
    QQuickItem* item(const QString& name) const;
    // A left click at the item's centre; false when it does not exist or is
    // not visible.
    bool click(const QString& name);
    bool click(QQuickItem* item);
    // Runs the Qt event loop (posts of the workers, the window's timers)
    // until `done` holds or `max_ms` of wall time passed.
    bool wait_until(const std::function<bool()>& done, int max_ms = 15000);
    // Lets bindings, loaders and layouts catch up and renders one frame.
    void settle();
    QImage grab();

private:
    // Points XDG_DATA_HOME at the profile's LocalAppData and XDG_CONFIG_HOME
    // at its roaming folder for the object's life, so that the registry store
    // and environment.json of this process and of the helpers it starts are
    // the profile's.
    class XdgHomes {
    public:
        explicit XdgHomes(const std::filesystem::path& root);
        ~XdgHomes();

    private:
        std::optional<std::string> old_data_, old_config_;
    };

    TempDir dir_;
    XdgHomes xdg_{dir_.path()};
    WindowsProfileLayout layout_{dir_.path()};
    RegistryStore user_;
    RegistryStore admin_;
    FakeMemoryService memory_;
    FakePrograms programs_;
    std::unique_ptr<WindowedSession> session_;
};

}  // namespace brenvo::test
