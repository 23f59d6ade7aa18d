#pragma once
// The sample Windows profile a newcomer runs the program on, and the
// end-to-end test of it: on a fresh WindowsProfileLayout, junk in the
// temporary and browser-cache folders, files past the large-file threshold
// (sparse, so they take no disk), a folder of duplicates, programs in the
// Uninstall keys of the user and of both machine views (icons, sizes, dates,
// leftover folders; one with a working uninstaller), stale Uninstall entries
// for the registry scan, and startup items in every Run key and both startup
// folders. The registry part is written as .reg files into the profile and
// imported from them, as `brenvo-reg import` imports them.
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/windows_profile.h"
#include "platform/registry.h"

namespace brenvo::test {

struct SampleProfile {
    // The program whose uninstaller really uninstalls: its Uninstall key
    // under HKCU, display name, install folder and the folder it leaves behind.
    std::string uninstallable_key;
    std::string uninstallable_name;
    std::filesystem::path uninstallable_folder;
    std::filesystem::path uninstallable_leftover;
    // The junk files the one-click clean takes.
    std::vector<std::filesystem::path> junk_files;
    // The HKCU Run value that starts enabled.
    std::string run_value_name;
    std::string run_value_command;
    // The .reg files, in the order they were imported (the second one into
    // the machine's 32-bit view).
    std::vector<std::filesystem::path> reg_files;
};

// Fills the profile. `registry` must take HKEY_LOCAL_MACHINE writes (an
// administrator's handle); `uninstaller` is the fixture uninstaller program
// (tests/child_programs/fake_uninstaller.cpp), copied into the install folder. An
// empty text on success, else what failed.
std::string fill_sample_profile(const WindowsProfileLayout& layout, Registry& registry,
                                const std::filesystem::path& uninstaller, SampleProfile* out);

}  // namespace brenvo::test
