#include "platform/icon_extract.h"

namespace brenvo {
namespace {

// This machine has no system icon extraction; the windowed program installs
// the UI toolkit's picture readers instead.
class NoSystemIcons : public IconExtractor {
public:
    std::unique_ptr<ExtractedIcon> extract(const std::filesystem::path&, std::int32_t, int) override {
        return nullptr;
    }
};

}  // namespace

IconExtractor& system_icon_extractor() {
    static NoSystemIcons none;
    return none;
}

}  // namespace brenvo
