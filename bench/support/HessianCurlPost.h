// The libcurl baseline of the benchmarks that post Hessian calls: the same
// POST a plain client makes, so that the product's transport is compared
// with the fastest usual way of sending the same bytes.
#pragma once

#include <curl/curl.h>

#include <string>

namespace zuvo::bench {

inline size_t CurlAppend(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// One libcurl POST of a Hessian call on the handle `e`; its reply body,
// empty on failure.
inline std::string CurlPost(CURL* e, const std::string& url, const std::string& body) {
    std::string reply;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-hessian");
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, CurlAppend);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    const bool ok = curl_easy_perform(e) == CURLE_OK;
    curl_slist_free_all(headers);
    return ok ? reply : std::string();
}

// The same POST on a handle of its own, as a client making one call does.
inline std::string CurlPostOnce(const std::string& url, const std::string& body) {
    CURL* e = curl_easy_init();
    std::string reply = e ? CurlPost(e, url, body) : std::string();
    if (e) curl_easy_cleanup(e);
    return reply;
}

}  // namespace zuvo::bench
