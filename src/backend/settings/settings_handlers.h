#pragma once
// The settings dialog's handlers: applying the dialog, its changes as they are
// made, the autostart switch, and the settings file's writer other features
// use when they change a setting.
#include <filesystem>

#include "core/bridge.h"

namespace brenvo {

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void set_autostart(const Backend& b);
void on_apply_settings(const Backend& b);
void on_settings_changed(const Backend& b);

// Starters other features call.
// Writes the settings snapshot to `path` on a short-lived thread.
void start_settings_save(const Backend& b, std::filesystem::path path, SettingsData snapshot);

}  // namespace brenvo
