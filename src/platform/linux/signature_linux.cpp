// No Windows code-signature trust provider exists here: every installer is
// refused, so nothing downloaded is ever started on this machine.
#include "platform/native_services.h"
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

}  // namespace

SignatureVerifier& native::signature_verifier() {
    static NoTrustVerifier real;
    return real;
}

}  // namespace brenvo
