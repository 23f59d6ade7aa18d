#pragma once
// The desktop clipboard. Called on the UI thread; never blocks.
#include <optional>
#include <string>

namespace brenvo {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Returns the failure text, or nothing on success.
    virtual std::optional<std::string> set_text(const std::string& utf8) = 0;
};

// Without a desktop session (the backend alone, the helper modes) there is no
// clipboard and every copy fails; the windowed program installs its own.
Clipboard& clipboard();
void set_clipboard(Clipboard* clipboard);  // nullptr restores the default

}  // namespace brenvo
