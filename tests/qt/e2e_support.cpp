#include "e2e_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/windowed_app.h"
#include "core/settings.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "qml_support.h"
#include "test_paths.h"

namespace brenvo::test {
namespace {

std::optional<std::string> getenv_text(const char* name) {
    if (const char* v = std::getenv(name)) return std::string(v);
    return std::nullopt;
}

void restore_env(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

std::filesystem::path local_appdata_of(const std::filesystem::path& root) {
    return root / "C" / "Users" / "tester" / "AppData" / "Local";
}

}  // namespace

EndToEndApp::XdgHomes::XdgHomes(const std::filesystem::path& root)
    : old_data_(getenv_text("XDG_DATA_HOME")), old_config_(getenv_text("XDG_CONFIG_HOME")) {
    const std::filesystem::path local = local_appdata_of(root);
    std::filesystem::create_directories(local);
    std::filesystem::create_directories(local.parent_path() / "Roaming");
    ::setenv("XDG_DATA_HOME", local.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (local.parent_path() / "Roaming").c_str(), 1);
}

EndToEndApp::XdgHomes::~XdgHomes() {
    restore_env("XDG_DATA_HOME", old_data_);
    restore_env("XDG_CONFIG_HOME", old_config_);
}

EndToEndApp::EndToEndApp()
    : user_(RegistryStore::default_path(), [] { return false; }),
      admin_(RegistryStore::default_path(), [] { return true; }) {
    // The same variables for the helper programs this run starts.
    layout_.write_environment_file();
    set_windows_environment_for_testing(&layout_.env());
    set_known_folders_for_testing(&layout_.folders());
    set_registry_for_testing(&user_);
    set_memory_service_for_testing(&memory_);
    std::vector<std::string> tools;
    for (const std::string& name : FakePrograms::windows_tools())
        if (name != "reg.exe") tools.push_back(name);
    programs_.install(tools);
    register_program_standin_executable("reg.exe", test_paths::reg_export_tool);
}

EndToEndApp::~EndToEndApp() {
    if (session_) {
        session_->teardown();
        session_.reset();
    }
    wait_for_settings_saves();
    unregister_program_standin("reg.exe");
    set_memory_service_for_testing(nullptr);
    set_registry_for_testing(nullptr);
    set_known_folders_for_testing(nullptr);
    set_windows_environment_for_testing(nullptr);
}

std::filesystem::path EndToEndApp::user_folder(KnownFolder folder) const {
    auto p = layout_.folders().path(folder);
    return p ? *p : std::filesystem::path();
}

std::vector<std::string> EndToEndApp::manifest_lines() const {
    // Batches sit at any depth below the quarantine (one folder per kind of
    // run, then one per batch), so every manifest below it counts.
    std::vector<std::filesystem::path> manifests;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(quarantine_dir(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == "manifest.jsonl" && it->is_regular_file())
            manifests.push_back(it->path());
    std::sort(manifests.begin(), manifests.end());
    std::vector<std::string> lines;
    for (const auto& manifest : manifests)
        for (std::string& line : test::moved_manifest_lines(test::read_file(manifest)))
            lines.push_back(std::move(line));
    return lines;
}

void EndToEndApp::write_settings(const std::string& json) {
    std::filesystem::create_directories(settings_file_path().parent_path());
    std::ofstream(settings_file_path(), std::ios::binary) << json;
}

bool EndToEndApp::start() {
    if (session_) return true;
    session_ = std::make_unique<WindowedSession>();
    // In the program's order: set up while the window's files are read.
    session_->begin_load();
    WindowedOptions options;
    options.start_shortcut_poller = false;
    session_->setup(options);
    if (auto error = session_->load()) {
        ADD_FAILURE() << "the window did not load: " << *error;
        session_.reset();
        return false;
    }
    session_->show();
    QQuickWindow* w = session_->window();
    if (!pump_until([w] { return w->isExposed(); }, 5000)) {
        ADD_FAILURE() << "the window was never exposed";
        return false;
    }
    if (!wait_for_first_frame(w)) {
        ADD_FAILURE() << "the window never drew its first frame";
        return false;
    }
    settle();
    return true;
}

QQuickWindow* EndToEndApp::window() const {
    return session_ ? session_->window() : nullptr;
}

ui::MainWindow& EndToEndApp::port() {
    return session_->port();
}

QQuickItem* EndToEndApp::item(const QString& name) const {
    QQuickWindow* w = window();
    return w ? find_item(w->contentItem(), name) : nullptr;
}

bool EndToEndApp::click(const QString& name) {
    return click(item(name));
}

bool EndToEndApp::click(QQuickItem* target) {
    if (!target || !target->isVisible() || !window()) return false;
    click_centre(window(), target);
    settle();
    return true;
}

bool EndToEndApp::wait_until(const std::function<bool()>& done, int max_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > max_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void EndToEndApp::settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (QQuickWindow* w = window()) w->grabWindow();
}

QImage EndToEndApp::grab() {
    settle();
    return window() ? window()->grabWindow() : QImage();
}

}  // namespace brenvo::test
