// The process-wide signature verifier: the system's, or a test's while one is installed.
#include "platform/signature.h"

#include <atomic>

#include "platform/native_services.h"

namespace brenvo {
namespace {

std::atomic<SignatureVerifier*> g_verifier_override{nullptr};

}  // namespace

SignatureVerifier& signature_verifier() {
    SignatureVerifier* o = g_verifier_override.load(std::memory_order_acquire);
    return o ? *o : native::signature_verifier();
}

void set_signature_verifier_for_testing(SignatureVerifier* verifier) {
    g_verifier_override.store(verifier, std::memory_order_release);
}

}  // namespace brenvo
