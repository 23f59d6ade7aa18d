// The maker's service replies: the strict decoders either fail with a text or
// give a reply, and what follows a decoded reply (its interpretation and the
// release notes as text) never throws.
#include "backend/update/maker_service.h"
#include "backend/update/update.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    const std::string body(fuzz::as_text(data, size));

    const UpdateDecode update = decode_update_response(body);
    FUZZ_CHECK(update.value.has_value() || !update.error.empty());
    if (update.value) {
        const UpdateCheckResult r = interpret_update_response(*update.value);
        FUZZ_CHECK(r.payload.has_value() || !r.error.empty());
        if (r.payload) (void)html_to_text(r.payload->updatelog);
    }

    const AdDecode ad = decode_soft_use_ad_response(body);
    FUZZ_CHECK(ad.value.has_value() || !ad.error.empty());
    if (ad.value) {
        const AdNoticeResult r = interpret_ad_response(*ad.value);
        if (r.kind == AdNoticeResult::Kind::Failure) FUZZ_CHECK(!r.text.empty());
    }
    return 0;
}
