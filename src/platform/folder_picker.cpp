#include "platform/folder_picker.h"

#include "base/unicode.h"
#include "platform/folder_picker_native.h"
#include "platform/service_slot.h"

namespace brenvo {
namespace {

ServiceSlot<FolderPicker> g_picker_override;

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
    return g_picker_override.or_else(native_folder_picker);
}

void set_folder_picker_for_testing(FolderPicker* picker) {
    g_picker_override.install(picker);
}

}  // namespace brenvo
