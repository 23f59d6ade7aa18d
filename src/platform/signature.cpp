// The process-wide signature verifier: the system's, or a test's while one is installed.
#include "platform/signature.h"

#include "platform/native_services.h"
#include "platform/service_slot.h"

namespace brenvo {
namespace {

ServiceSlot<SignatureVerifier> g_verifier_override;

}  // namespace

SignatureVerifier& signature_verifier() {
    return g_verifier_override.or_else(native::signature_verifier);
}

void set_signature_verifier_for_testing(SignatureVerifier* verifier) {
    g_verifier_override.install(verifier);
}

}  // namespace brenvo
