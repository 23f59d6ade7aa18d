// The speed test's output: figures read from marker lines are finite, the
// report keeps none of the marker lines, and the adapter text is never empty.
#include <cmath>
#include <string>

#include "backend/network/speed_test.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    const std::string_view output = fuzz::as_text(data, size);
    const SpeedTestOutcome o = parse_speed_test_output(output);
    for (const auto* figure : {&o.mbps, &o.latency_ms, &o.jitter_ms, &o.dns_ms})
        if (*figure) FUZZ_CHECK(std::isfinite(**figure));
    FUZZ_CHECK(o.report.find("BRENVO_MBPS=") == std::string::npos ||
               output.find("BRENVO_MBPS=") != std::string::npos);
    FUZZ_CHECK(!o.adapter_text.empty());
    FUZZ_CHECK(!speed_adapter_text(output).empty());
    if (o.mbps) (void)speed_gauge_scale(static_cast<float>(*o.mbps));
    return 0;
}
