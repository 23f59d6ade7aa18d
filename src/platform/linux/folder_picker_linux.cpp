#include <atomic>
#include <filesystem>

#include "base/unicode.h"
#include "platform/folder_picker.h"
#include "platform/process.h"

namespace brenvo {
namespace {

class DialogProcessPicker : public FolderPicker {
public:
    FolderPickOutcome pick(const std::string& description) override {
        std::string program = "brenvo-folder-picker";
        auto exe = current_executable_path();
        if (auto* path = std::get_if<std::string>(&exe)) {
            auto sibling = std::filesystem::path(*path).parent_path() / "brenvo-folder-picker";
            program = sibling.string();
        }
        auto outcome = run_process(ProcessStart{program, {description}, {}, {}});
        if (auto* err = std::get_if<OsError>(&outcome))
            return folder_pick_outcome(false, err->text(), 0, {}, {});
        const auto& r = std::get<ProcessResult>(outcome);
        return folder_pick_outcome(true, {}, static_cast<int>(r.exit_code), r.stdout_bytes, r.stderr_bytes);
    }
};

DialogProcessPicker g_picker;
std::atomic<FolderPicker*> g_override{nullptr};

}  // namespace

FolderPickOutcome folder_pick_outcome(bool started, const std::string& start_error, int exit_code,
                                      const std::string& out, const std::string& err) {
    using Kind = FolderPickOutcome::Kind;
    if (!started) return {Kind::Failed, "无法启动文件夹选择器：" + start_error};
    if (exit_code != 0) {
        std::string text = trim(lossy_utf8(err));
        return {Kind::Failed, text.empty() ? "文件夹选择器未正常退出" : text};
    }
    std::string folder = trim(lossy_utf8(out));
    if (folder.empty()) return {Kind::Cancelled, {}};
    return {Kind::Chosen, folder};
}

FolderPicker& folder_picker() {
    FolderPicker* p = g_override.load();
    return p ? *p : g_picker;
}

void set_folder_picker_for_testing(FolderPicker* picker) {
    g_override.store(picker);
}

}  // namespace brenvo
