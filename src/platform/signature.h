#pragma once
// Trust verification of a downloaded installer's code signature before it is
// run. An installer whose signature does not verify is never started.
#include <filesystem>
#include <string>

namespace brenvo {

struct SignatureCheck {
    bool trusted = false;
    std::string error;  // why it is not trusted
};

class SignatureVerifier {
public:
    virtual ~SignatureVerifier() = default;
    virtual SignatureCheck verify(const std::filesystem::path& file) = 0;
};

// The process-wide verifier. This machine has no trust provider for Windows
// code signatures, so its verifier trusts nothing.
SignatureVerifier& signature_verifier();
void set_signature_verifier_for_testing(SignatureVerifier* verifier);  // nullptr restores the real one

}  // namespace brenvo
