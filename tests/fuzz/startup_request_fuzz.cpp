// The startup helper's files: the change request, the record beside a moved
// startup file and the helper's answer. What reads must write back to a text
// that reads to the same record.
#include "backend/startup/startup_operation.h"
#include "base/unicode.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    const std::string_view text = fuzz::as_text(data, size);

    const StartupOperationParse op = parse_startup_operation(text);
    FUZZ_CHECK(op.operation.has_value() == op.error.empty());
    if (op.operation) {
        const StartupOperationJson json = serialize_startup_operation(*op.operation);
        FUZZ_CHECK(json.json.has_value());
        const StartupOperationParse again = parse_startup_operation(*json.json);
        FUZZ_CHECK(again.operation.has_value());
        FUZZ_CHECK(*again.operation == *op.operation);
    }

    if (const auto record = parse_startup_folder_backup(text)) {
        const StartupOperationJson json = serialize_startup_folder_backup(*record);
        FUZZ_CHECK(json.json.has_value());
        const auto again = parse_startup_folder_backup(*json.json);
        FUZZ_CHECK(again.has_value() && *again == *record);
    }

    const ElevatedStartupResultParse result = parse_elevated_startup_result(text);
    FUZZ_CHECK(result.result.has_value() == result.error.empty());
    if (result.result) FUZZ_CHECK(is_valid_utf8(result.result->message));
    return 0;
}
