#pragma once
// The maker's addresses, set when the program is built (cmake/endpoints.cmake).
#include <string>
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

}  // namespace brenvo::endpoints
