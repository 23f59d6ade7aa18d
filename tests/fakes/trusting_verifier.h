#pragma once
// A signature check that trusts every file and records which it was asked about.
#include <filesystem>
#include <vector>

#include "platform/signature.h"

namespace brenvo::test {

class TrustingVerifier : public SignatureVerifier {
public:
    SignatureCheck verify(const std::filesystem::path& file) override {
        checked.push_back(file);
        SignatureCheck r;
        r.trusted = true;
        return r;
    }
    std::vector<std::filesystem::path> checked;
};

}  // namespace brenvo::test
