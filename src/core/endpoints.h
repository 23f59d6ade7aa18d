#pragma once
// The maker's addresses, set when the program is built (cmake/endpoints.cmake).
#include <string>
#include <string_view>
#include <vector>

namespace brenvo::endpoints {

// Host name of the maker's API service.
const std::string& service_host();
// "https://" + service_host() + "/api"
std::string api_address();
// The maker's site root, its download page and this product's help documents.
const std::string& site_root();
const std::string& download_page();
const std::string& help_documents();
// The host names of the addresses above (the service's and the site's): the
// only hosts a redirect of the program's own exchanges may lead to.
std::vector<std::string> redirect_hosts();
// The same for any service host and site addresses: each name in lower case
// without its ":port", each once, the service's first; an address without
// "://" names no host.
std::vector<std::string> redirect_hosts(std::string_view service,
                                        const std::vector<std::string_view>& site_addresses);

}  // namespace brenvo::endpoints
