// No Windows code-signature trust provider exists here: every installer is
// refused, so nothing downloaded is ever started on this machine.
#include <atomic>

#include "platform/signature.h"

namespace brenvo {

namespace {

class NoTrustVerifier : public SignatureVerifier {
public:
    SignatureCheck verify(const std::filesystem::path&) override {
        SignatureCheck r;
        r.error = "此系统无法验证安装包的数字签名";
        return r;
    }
};

std::atomic<SignatureVerifier*> g_override{nullptr};

}  // namespace

SignatureVerifier& signature_verifier() {
    static NoTrustVerifier real;
    SignatureVerifier* v = g_override.load();
    return v ? *v : real;
}

void set_signature_verifier_for_testing(SignatureVerifier* verifier) {
    g_override.store(verifier);
}

}  // namespace brenvo
