#include <atomic>

#include "platform/clipboard.h"

namespace brenvo {
namespace {

class NoClipboard : public Clipboard {
public:
    std::optional<std::string> set_text(const std::string&) override { return std::string("剪贴板不可用"); }
};

NoClipboard g_no_clipboard;
std::atomic<Clipboard*> g_clipboard{nullptr};

}  // namespace

Clipboard& clipboard() {
    Clipboard* c = g_clipboard.load();
    return c ? *c : g_no_clipboard;
}

void set_clipboard(Clipboard* c) {
    g_clipboard.store(c);
}

}  // namespace brenvo
