#include "platform/clipboard.h"

#include "platform/service_slot.h"

namespace brenvo {
namespace {

class NoClipboard : public Clipboard {
public:
    std::optional<std::string> set_text(const std::string&) override { return std::string("剪贴板不可用"); }
};

NoClipboard g_no_clipboard;
ServiceSlot<Clipboard> g_clipboard;

}  // namespace

Clipboard& clipboard() {
    return g_clipboard.or_else([]() -> Clipboard& { return g_no_clipboard; });
}

void set_clipboard(Clipboard* c) {
    g_clipboard.install(c);
}

}  // namespace brenvo
