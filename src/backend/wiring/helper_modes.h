#pragma once
// The two elevated helper modes of the executable. The windowed process
// starts a second copy through "runas" with
//   --brenvo-elevated-startup <request path> <result path>
//   --brenvo-elevated-registry-clean <request path> <result path>
// as its first three arguments. The helper reads the JSON request, does its
// one job, writes {"success":…,"message":…} to the result path (through a
// temporary file renamed onto it) and ends with its exit code:
//   0 written, success true; 1 written, success false;
//   2 a path is missing after the switch (nothing read or written);
//   3 the result file could not be written.
// A helper never creates a window, never reads settings.json and never
// touches the application state.
//
// It runs elevated on files another program of the user can reach, so it
// reads its request only from a real folder (no link, no mount point on the
// way) that no one but the user may write to, the registry-clean mode only
// from the program's own request folder ("startup-requests" of the data
// root), and holds that folder open while it works: the request is opened
// in it and a result beside the request written in it, by its handle, never
// through a link at either name, so renaming the folder and putting a link
// (a junction) in its place cannot send the helper's write anywhere else.
// The own folder and the request's folder are one when they are one folder
// (its identity), whatever the names: a short 8.3 name is the folder, a link
// to it is not. Paths given in the "\\?\" form are read in their plain form.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/frame/helper_protocol.h"
#include "backend/startup/startup_operation.h"
#include "core/app_types.h"
#include "core/clean_records.h"
#include "platform/fs.h"

namespace brenvo {

// The two operations the helpers apply. Features install the real ones with
// install_helper_operations before main dispatches; until then stand-ins
// answer that this build cannot do the change (always a failure, never a
// pretended success).
struct HelperOperations {
    // nullopt on success, else the error text shown to the user.
    std::function<std::optional<std::string>(const StartupOperation&)> set_startup_item_state;
    // Root name ("HKCU", "HKLM64", ...) and subkey path of one key.
    std::function<RegistryKeyCleanOutcome(const std::string& root, const std::string& subkey)>
        clean_registry_keys;
};

void install_helper_operations(HelperOperations ops);  // an empty member keeps the installed one
HelperOperations helper_operations();

// Chooses the mode from the arguments after the program path: an exit code
// when the first one is a helper switch (the helper has run), nullopt for the
// UI mode.
std::optional<int> run_helper_mode(const std::vector<std::string>& args, const HelperOperations& ops);

// Writes the result record and returns 0 (success), 1 (failure) or 3 (not
// written). Bytes of the message that are not UTF-8 are written as U+FFFD.
// The record goes to a temporary file of a fresh name beside `result_path`
// ("<result>.tmp-<process id>-<random>", made exclusively, never through a
// link), which is then renamed onto it; a temporary file is never left
// behind. Missing folders of the path are made, and the folder is opened as
// it really is: a link or mount point on the way fails the write (3). A
// "\\?\" path is taken in its plain form (plain_path_form).
int write_helper_result(const std::filesystem::path& result_path, bool success, const std::string& message);
// The same into the entry `result` of a folder the caller holds.
int write_helper_result(const fs::EntryRef& result, bool success, const std::string& message);

// Runs between the check of a request's folder and the first file opened in
// it, with the folder's path: where a test puts another program's rename of
// the folder and the link it leaves in its place (nullptr: none).
void set_helper_folder_checked_hook_for_testing(std::function<void(const std::filesystem::path&)> hook);

// The request of the registry-clean mode: a JSON array of entries with the
// string fields name, registry_root, registry_subkey and reason.
struct RegistryCleanRequestParse {
    std::optional<std::vector<RegistryCleanupEntry>> entries;
    std::string error;
};
RegistryCleanRequestParse parse_registry_clean_request(std::string_view text);

}  // namespace brenvo
