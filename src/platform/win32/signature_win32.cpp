// Authenticode trust of a downloaded file through the system's trust
// provider, with the whole certificate chain checked for revocation and no
// prompt shown.
#include <windows.h>
// Need the types of windows.h.
#include <softpub.h>
#include <wintrust.h>

#include <cstdio>

#include "platform/native_services.h"
#include "platform/signature.h"
#include "platform/win32/wide.h"

namespace brenvo {
namespace {

std::string hex_code(LONG status) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(status));
    return buf;
}

// The reason a verification failed, in the program's language for the
// answers a user meets, with the code the system gave.
std::string failure_text(LONG status) {
    const char* reason = nullptr;
    switch (static_cast<HRESULT>(status)) {
        case TRUST_E_NOSIGNATURE:
        case TRUST_E_SUBJECT_FORM_UNKNOWN:
        case TRUST_E_PROVIDER_UNKNOWN:
            reason = "文件没有可验证的数字签名";
            break;
        case TRUST_E_BAD_DIGEST:
            reason = "文件内容与数字签名不符";
            break;
        case TRUST_E_EXPLICIT_DISTRUST:
        case TRUST_E_SUBJECT_NOT_TRUSTED:
            reason = "签名已被明确标记为不受信任";
            break;
        case CERT_E_UNTRUSTEDROOT:
        case CERT_E_CHAINING:
            reason = "签名证书不受信任";
            break;
        case CERT_E_EXPIRED:
            reason = "签名证书已过期";
            break;
        case CERT_E_REVOKED:
            reason = "签名证书已被吊销";
            break;
        case CERT_E_REVOCATION_FAILURE:
            reason = "无法检查签名证书的吊销状态";
            break;
        // The file is gone: as a system error, or wrapped in a result code.
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case static_cast<HRESULT>(0x80070002):
        case static_cast<HRESULT>(0x80070003):
            reason = "找不到文件";
            break;
        default:
            reason = "数字签名验证失败";
            break;
    }
    return std::string(reason) + " (" + hex_code(status) + ")";
}

class WinTrustVerifier : public SignatureVerifier {
public:
    SignatureCheck verify(const std::filesystem::path& file) override {
        const std::wstring path = file.native();
        WINTRUST_FILE_INFO file_info{};
        file_info.cbStruct = sizeof file_info;
        file_info.pcwszFilePath = path.c_str();

        WINTRUST_DATA data{};
        data.cbStruct = sizeof data;
        data.dwUIChoice = WTD_UI_NONE;
        data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
        data.dwUnionChoice = WTD_CHOICE_FILE;
        data.pFile = &file_info;
        data.dwStateAction = WTD_STATEACTION_VERIFY;
        data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN;

        GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
        const LONG status = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
        data.dwStateAction = WTD_STATEACTION_CLOSE;
        ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

        SignatureCheck r;
        r.trusted = status == ERROR_SUCCESS;
        if (!r.trusted) r.error = failure_text(status);
        return r;
    }
};

}  // namespace

SignatureVerifier& native::signature_verifier() {
    static WinTrustVerifier real;
    return real;
}

}  // namespace brenvo
