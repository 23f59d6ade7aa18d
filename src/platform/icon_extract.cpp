#include "platform/icon_extract.h"

#include <atomic>

namespace brenvo {
namespace {

class NoIconExtractor : public IconExtractor {
public:
    std::unique_ptr<ExtractedIcon> extract(const std::filesystem::path&, std::int32_t, int) override {
        return nullptr;
    }
};

NoIconExtractor g_no_extractor;
std::atomic<IconExtractor*> g_extractor{nullptr};

}  // namespace

IconExtractor& icon_extractor() {
    IconExtractor* e = g_extractor.load(std::memory_order_acquire);
    return e ? *e : g_no_extractor;
}

void set_icon_extractor(IconExtractor* extractor) {
    g_extractor.store(extractor, std::memory_order_release);
}

}  // namespace brenvo
