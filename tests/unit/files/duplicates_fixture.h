#pragma once
// What the duplicate finder's tests share: the backend over a home folder in
// a temporary folder (the profile's drive C on this machine), a folder picker
// the test answers for, the shell's opens recorded, and lists of entries made
// by number.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "backend/files/duplicates.h"
#include "fakes/backend_fixture.h"
#include "fakes/recording_shell.h"
#include "platform/folder_picker.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "window/ports/clean.h"

namespace brenvo::test {

class ScriptedPicker : public FolderPicker {
public:
    FolderPickOutcome pick(const std::string& description) override {
        descriptions.push_back(description);
        return next;
    }
    FolderPickOutcome next;
    std::vector<std::string> descriptions;
};

// `groups` groups of `size` files each (the first one kept), numbered 1...
inline std::vector<DuplicateEntry> make_entries(std::size_t groups, std::size_t size) {
    std::vector<DuplicateEntry> out;
    for (std::size_t g = 1; g <= groups; ++g)
        for (std::size_t i = 0; i < size; ++i) {
            const std::string name = "f" + std::to_string(i);
            out.push_back(DuplicateEntry{"重复组 " + std::to_string(g), name,
                                         path_from_utf8(native_separators("/d/g" + std::to_string(g))) / name,
                                         g, 10, i == 0});
        }
    return out;
}

class DuplicatesTest : public BackendTest {
protected:
    void SetUp() override {
        folders.set(KnownFolder::LocalAppData, home / ".local/share");
        set_known_folders_for_testing(&folders);
#ifndef _WIN32
        // The folder is the profile's drive, which holds every place scanned
        // (on Windows "C:" is the system's drive).
        env.map_drive('C', home);
#endif
        set_windows_environment_for_testing(&env);
        set_shell_for_testing(&shell);
#ifdef _WIN32
        // Windows starts Explorer itself where this machine's shell opens.
        register_program_standin("explorer", [this](const std::vector<std::string>& args) {
            shell.calls.push_back({"", args.size() == 1 ? args.front() : "unexpected arguments"});
            return ProcessResult{};
        });
#endif
        set_folder_picker_for_testing(&picker);
        h.install_handlers();
    }
    void TearDown() override {
        set_windows_environment_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        set_shell_for_testing(nullptr);
        unregister_program_standin("explorer");
        set_folder_picker_for_testing(nullptr);
        brenvo::fs::set_fs_faults_for_testing(nullptr);
    }
    void scan(std::vector<std::filesystem::path> folders) {
        h.state()->scan_locations = std::move(folders);
        h.clean().fire_scan_duplicates();
        h.settle();
    }
    void set_entries(std::vector<DuplicateEntry> entries, std::uint64_t page = 0) {
        auto s = h.state();
        s->duplicate_entries = std::move(entries);
        s->duplicates_scanned = true;
        s->duplicate_page = page;
        recount_duplicates(*s);
    }
    std::filesystem::path at(const std::string& rel) const {
        return home / path_from_utf8(native_separators(rel));
    }
    std::vector<std::string> entry_lines() {
        std::vector<std::string> out;
        for (const auto& e : h.state()->duplicate_entries)
            out.push_back(std::to_string(e.group_number) + (e.keep ? " keep " : " copy ") +
                          e.path.path().lexically_relative(home).string());
        return out;
    }

    TempDir tmp;
    std::filesystem::path home = tmp.path();
    WindowsEnvironment env;
    KnownFolderTable folders;
    RecordingShell shell;
    ScriptedPicker picker;
};

}  // namespace brenvo::test
