#include "platform/linux/curl_api.h"

#include "platform/linux/shared_library.h"

namespace brenvo {

const CurlApi* curl_api(std::string* error) {
    struct Loaded {
        CurlApi api{};
        std::string error;
    };
    static const Loaded* loaded = [] {
        static SharedLibrary lib("libcurl.so.4");
        auto* l = new Loaded;
        CurlApi& a = l->api;
        lib.bind(a.global_init, "curl_global_init");
        lib.bind(a.easy_init, "curl_easy_init");
        lib.bind(a.easy_cleanup, "curl_easy_cleanup");
        lib.bind(a.easy_setopt, "curl_easy_setopt");
        lib.bind(a.easy_getinfo, "curl_easy_getinfo");
        lib.bind(a.easy_pause, "curl_easy_pause");
        lib.bind(a.easy_strerror, "curl_easy_strerror");
        lib.bind(a.multi_init, "curl_multi_init");
        lib.bind(a.multi_cleanup, "curl_multi_cleanup");
        lib.bind(a.multi_add_handle, "curl_multi_add_handle");
        lib.bind(a.multi_remove_handle, "curl_multi_remove_handle");
        lib.bind(a.multi_perform, "curl_multi_perform");
        lib.bind(a.multi_info_read, "curl_multi_info_read");
        lib.bind(a.multi_poll, "curl_multi_poll");
        lib.bind(a.multi_strerror, "curl_multi_strerror");
        lib.bind(a.slist_append, "curl_slist_append");
        lib.bind(a.slist_free_all, "curl_slist_free_all");
        l->error = lib.error();
        return l;
    }();
    if (!loaded->error.empty()) {
        if (error) *error = loaded->error;
        return nullptr;
    }
    return &loaded->api;
}

}  // namespace brenvo
