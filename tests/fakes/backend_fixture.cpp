#include "fakes/backend_fixture.h"

#include <algorithm>

#include "backend/frame/navigation.h"
#include "backend/network/network_tables.h"
#include "backend/wiring/callbacks.h"
#include "core/settings.h"
#include "support.h"
#include "window/main_window.h"

namespace brenvo::test {

AppState fresh_state() {
    AppState s;
    fill_fixed_rows(s);
    return s;
}

BackendHarness::BackendHarness(AppState initial, Threads mode)
    : window(std::make_shared<ui::MainWindow>()), shared(std::move(initial)), mode_(mode) {
    backend = make_backend(shared, window, &loop, [this](std::function<void()> body, std::string& error) {
        return start_thread(std::move(body), error);
    });
    window->add_property_observer([this](ui::PropertyId id) { property_changes.push_back(id); });
    window->add_model_observer([this](ui::ModelId id) { model_changes.push_back(id); });
    auto s = shared.lock();
    if (s->settings_path.empty()) {
        settings_dir_ = test::make_temp_dir("brenvo-harness-");
        s->settings_path = settings_dir_ / "settings.json";
    }
}

BackendHarness::~BackendHarness() {
    if (backend.ui) backend.ui->detach();
    join_workers();
    wait_for_settings_saves();
    if (!settings_dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(settings_dir_, ec);
    }
}

ui::ShellPort& BackendHarness::shell() {
    return ui::shell_port(*window);
}
ui::OverviewPort& BackendHarness::overview() {
    return ui::overview_port(*window);
}
ui::QuickAccessPort& BackendHarness::quick_access() {
    return ui::quick_access_port(*window);
}
ui::CleanPort& BackendHarness::clean() {
    return ui::clean_port(*window);
}
ui::SoftwarePort& BackendHarness::software() {
    return ui::software_port(*window);
}
ui::RepairPort& BackendHarness::repair() {
    return ui::repair_port(*window);
}
ui::NetworkPort& BackendHarness::network() {
    return ui::network_port(*window);
}
ui::LogPort& BackendHarness::log() {
    return ui::log_port(*window);
}

void BackendHarness::install_handlers() {
    install_callback_handlers(*window, backend);
}

void BackendHarness::refresh() {
    auto s = shared.lock();
    refresh_all_pages(*window, *s);
}

bool BackendHarness::start_thread(std::function<void()> body, std::string& error) {
    switch (mode_) {
        case Threads::Failing:
            ++refused_;
            error = thread_error;
            return false;
        case Threads::Real:
            ++started_;
            real_.emplace_back(std::move(body));
            return true;
        case Threads::Deferred:
            break;
    }
    ++started_;
    deferred_.push_back(std::move(body));
    return true;
}

bool BackendHarness::run_next_worker() {
    if (deferred_.empty()) return false;
    auto body = std::move(deferred_.front());
    deferred_.pop_front();
    body();
    return true;
}

std::size_t BackendHarness::run_workers() {
    std::size_t n = 0;
    while (run_next_worker()) ++n;
    return n;
}

void BackendHarness::join_workers() {
    for (auto& t : real_)
        if (t.joinable()) t.join();
    real_.clear();
}

void BackendHarness::settle() {
    for (int round = 0; round < 10000; ++round) {
        std::size_t n = run_workers();
        n += loop.run_until_idle();
        if (n == 0 && deferred_.empty()) return;
    }
    ADD_FAILURE() << "BackendHarness::settle: work keeps coming";
}

void BackendHarness::stop_loop() {
    loop.quit();
    if (backend.ui) backend.ui->detach();
}

std::size_t BackendHarness::changes_of(ui::PropertyId id) const {
    return static_cast<std::size_t>(std::count(property_changes.begin(), property_changes.end(), id));
}

std::size_t BackendHarness::changes_of(ui::ModelId id) const {
    return static_cast<std::size_t>(std::count(model_changes.begin(), model_changes.end(), id));
}

std::size_t BackendHarness::changes_of(std::string_view name) const {
    ui::PropertyId property{};
    if (ui::find_property(name, property)) return changes_of(property);
    ui::ModelId model{};
    if (ui::find_model(name, model)) return changes_of(model);
    ADD_FAILURE() << "changes_of: the window has no property or model " << name;
    return 0;
}

}  // namespace brenvo::test
