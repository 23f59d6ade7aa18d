#include "core/endpoints.h"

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

}  // namespace brenvo::endpoints
