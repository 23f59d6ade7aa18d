#include "core/endpoints.h"

#include <algorithm>

#ifndef BRENVO_SERVICE_HOST
#define BRENVO_SERVICE_HOST "update.brenvo.localhost"
#endif
#ifndef BRENVO_SITE_ROOT
#define BRENVO_SITE_ROOT "https://www.brenvo.localhost/"
#endif
#ifndef BRENVO_DOWNLOAD_PAGE
#define BRENVO_DOWNLOAD_PAGE BRENVO_SITE_ROOT "download"
#endif
#ifndef BRENVO_HELP_DOCS
#define BRENVO_HELP_DOCS BRENVO_SITE_ROOT "books/brenvo/"
#endif

namespace brenvo::endpoints {

const std::string& service_host() {
    static const std::string v = BRENVO_SERVICE_HOST;
    return v;
}

std::string api_address() {
    return "https://" + service_host() + "/api";
}

const std::string& site_root() {
    static const std::string v = BRENVO_SITE_ROOT;
    return v;
}

const std::string& download_page() {
    static const std::string v = BRENVO_DOWNLOAD_PAGE;
    return v;
}

const std::string& help_documents() {
    static const std::string v = BRENVO_HELP_DOCS;
    return v;
}

std::vector<std::string> redirect_hosts() {
    return redirect_hosts(service_host(), {site_root(), download_page(), help_documents()});
}

std::vector<std::string> redirect_hosts(std::string_view service,
                                        const std::vector<std::string_view>& site_addresses) {
    std::vector<std::string> out;
    auto add = [&out](std::string_view name) {
        std::string host(name.substr(0, name.find(':')));
        for (char& c : host)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!host.empty() && std::find(out.begin(), out.end(), host) == out.end()) out.push_back(host);
    };
    add(service);
    for (std::string_view address : site_addresses) {
        const auto start = address.find("://");
        if (start == std::string_view::npos) continue;
        const std::string_view rest = address.substr(start + 3);
        add(rest.substr(0, rest.find_first_of("/?#")));
    }
    return out;
}

}  // namespace brenvo::endpoints
