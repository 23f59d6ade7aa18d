#include "platform/icon_extract.h"

#include "platform/service_slot.h"

namespace brenvo {
namespace {

class NoIconExtractor : public IconExtractor {
public:
    std::unique_ptr<ExtractedIcon> extract(const std::filesystem::path&, std::int32_t, int) override {
        return nullptr;
    }
};

NoIconExtractor g_no_extractor;
ServiceSlot<IconExtractor> g_extractor;

}  // namespace

IconExtractor& icon_extractor() {
    return g_extractor.or_else([]() -> IconExtractor& { return g_no_extractor; });
}

void set_icon_extractor(IconExtractor* extractor) {
    g_extractor.install(extractor);
}

}  // namespace brenvo
