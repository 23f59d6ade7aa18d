#include "backend/frame/ticked_list.h"

namespace brenvo {

void release_aside(const Backend& b, std::shared_ptr<const void> held) {
    if (!held) return;
    auto box = std::make_shared<std::shared_ptr<const void>>(std::move(held));
    start_worker(
        b, [box] { box->reset(); }, [](const std::string&) {});
}

}  // namespace brenvo
