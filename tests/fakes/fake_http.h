#pragma once
// An HTTP service that answers from a table, one canned response per address,
// and records every request. Addresses not in the table fail to connect.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http.h"

namespace brenvo::test {

class FakeHttp : public HttpService {
public:
    struct Canned {
        int status = 200;
        std::string body;
        bool with_length = true;
    };

    void reply(const std::string& url, Canned canned);
    std::vector<HttpRequest> requests() const;

    HttpClientResult create_client(const HttpClientOptions& options) override;

private:
    friend class FakeHttpClient;
    mutable std::mutex mu_;
    std::map<std::string, Canned> replies_;
    std::vector<HttpRequest> seen_;
};

}  // namespace brenvo::test
