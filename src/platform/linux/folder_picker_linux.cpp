#include <filesystem>

#include "platform/folder_picker_native.h"
#include "platform/known_folders.h"
#include "platform/linux/folder_dialog.h"
#include "platform/process.h"

namespace brenvo {

ProcessStart folder_dialog_start(const std::string& description) {
    std::string program = "brenvo-folder-picker";
    auto exe = current_executable_path();
    if (auto* path = std::get_if<std::string>(&exe)) {
        auto sibling = std::filesystem::path(*path).parent_path() / "brenvo-folder-picker";
        program = sibling.string();
    }
    ProcessStart start{program, {description}, {}, {}};
    if (const std::optional<std::filesystem::path> profile = known_folder_path(KnownFolder::Profile))
        start.args.push_back(profile->string());
    return start;
}

namespace {

// The dialog runs in a process of its own beside the program, so a desktop
// toolkit never loads into the worker that asks.
class DialogProcessPicker : public FolderPicker {
public:
    FolderPickOutcome pick(const std::string& description) override {
        auto outcome = run_process(folder_dialog_start(description));
        if (auto* err = std::get_if<OsError>(&outcome))
            return folder_pick_outcome(false, err->text(), 0, {}, {});
        const auto& r = std::get<ProcessResult>(outcome);
        return folder_pick_outcome(true, {}, static_cast<int>(r.exit_code), r.stdout_bytes, r.stderr_bytes);
    }
};

}  // namespace

FolderPicker& native_folder_picker() {
    static DialogProcessPicker picker;
    return picker;
}

}  // namespace brenvo
