#include <atomic>
#include <filesystem>

#include "platform/folder_picker.h"
#include "platform/process.h"

namespace brenvo {
namespace {

std::string trim(const std::string& s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Invalid UTF-8 becomes U+FFFD, as the dialog's output is decoded lossily.
std::string lossy_utf8(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= in.size();
        for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
        if (ok && len > 1) {
            unsigned cp = c & (0xFF >> (len + 1));
            for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
            static const unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(in, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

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
