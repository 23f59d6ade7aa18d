#pragma once
#include "platform/clipboard.h"

namespace brenvo {

// The clipboard of the running QGuiApplication.
class QtClipboard : public Clipboard {
public:
    std::optional<std::string> set_text(const std::string& utf8) override;
};

}  // namespace brenvo
