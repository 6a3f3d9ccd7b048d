#include "services/Http.h"

// Ahead of the Windows headers: on Windows it brings winsock2.h, which must
// come before windows.h.
#include <curl/curl.h>

#include "core/Log.h"
#include "core/Platform.h"

#include "platform/win32.h"
#include "platform/win32_ext.h"

#include <atomic>
#include <cctype>
#include <utility>

namespace vorn {

namespace {

std::atomic<long> connectTimeout{10000};
std::atomic<long> totalTimeout{30000};

std::string trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// One request's answer as it comes, and how many header bytes it brought.
struct Transfer {
    HttpResponse response;
    std::size_t headerBytes = 0;
};

// Returning fewer bytes than were handed over stops the transfer.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (bytes > kHttpMostBodyBytes - transfer->response.body.size()) return 0;
    transfer->response.body.append(data, bytes);
    return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (size * count > kHttpMostHeaderBytes - transfer->headerBytes) return 0;
    transfer->headerBytes += size * count;
    HttpResponse* response = &transfer->response;
    const std::string line(data, size * count);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
        response->headers[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
    } else {
        const std::string name = trim(line);
        if (!name.empty()) response->headers[name] = "present";
    }
    return size * count;
}

// libcurl, loaded at the first request rather than with the program: it
// and the TLS, Kerberos and LDAP libraries it brings cost every start some
// ten milliseconds and six megabytes, and most runs send nothing.
struct Curl {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// A function of the library as its own type. By way of the one function
// type that every other may be cast to and from without a warning.
template <typename Function>
void bindFunction(HMODULE library, Function& function, const char* name, bool& complete) {
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
    complete = complete && function != nullptr;
}

// The loaded library, set up for the process; null when it can't be had.
// Never unloaded.
const Curl* curl() {
    static const Curl* const loaded = []() -> const Curl* {
        HMODULE library = LoadLibraryA(vornCurlLibraryName);
        if (library == nullptr) {
            log("Http: %s can't be loaded (%s); no request is sent", vornCurlLibraryName,
                Platform::instance()->errorText(GetLastError()).c_str());
            return nullptr;
        }
        static Curl api;
        bool complete = true;
        bindFunction(library, api.globalInit, "curl_global_init", complete);
        bindFunction(library, api.easyInit, "curl_easy_init", complete);
        bindFunction(library, api.easySetopt, "curl_easy_setopt", complete);
        bindFunction(library, api.easyPerform, "curl_easy_perform", complete);
        bindFunction(library, api.easyGetinfo, "curl_easy_getinfo", complete);
        bindFunction(library, api.easyStrerror, "curl_easy_strerror", complete);
        bindFunction(library, api.easyCleanup, "curl_easy_cleanup", complete);
        bindFunction(library, api.slistAppend, "curl_slist_append", complete);
        bindFunction(library, api.slistFreeAll, "curl_slist_free_all", complete);
        if (!complete) {
            log("Http: the %s found lacks functions the game calls; no request is sent", vornCurlLibraryName);
            return nullptr;
        }
        if (api.globalInit(CURL_GLOBAL_ALL) != CURLE_OK) {
            log("Http: libcurl can't set itself up; no request is sent");
            return nullptr;
        }
        return &api;
    }();
    return loaded;
}

} // namespace

void httpGlobalInit() { curl(); }

void setHttpTimeouts(long connectMilliseconds, long totalMilliseconds) {
    connectTimeout = connectMilliseconds;
    totalTimeout = totalMilliseconds;
}

HttpResponse httpRequest(const std::string& method, const std::string& url, const std::string& body,
                         const std::map<std::string, std::string>& headers) {
    const Curl* api = curl();
    Transfer transfer;
    HttpResponse& response = transfer.response;
    CURL* curl = api ? api->easyInit() : nullptr;
    if (curl == nullptr) {
        response.code = -1;
        response.body = "Failed to query.";
        return response;
    }
    api->easySetopt(curl, CURLOPT_URL, url.c_str());
    api->easySetopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    api->easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    api->easySetopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    api->easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
    // An answer that announces more than it may bring is refused before its
    // body; one that does not announce its length is stopped by onBody.
    api->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kHttpMostBodyBytes));
    // A worker thread must never be stopped by a signal, nor wait for ever
    // on a server that accepts and then says nothing.
    api->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeout.load());
    api->easySetopt(curl, CURLOPT_TIMEOUT_MS, totalTimeout.load());
    api->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    if (method == "POST") {
        api->easySetopt(curl, CURLOPT_POST, 1L);
        api->easySetopt(curl, CURLOPT_POSTFIELDS, body.data());
        api->easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) list = api->slistAppend(list, (name + ": " + value).c_str());
    if (list != nullptr) api->easySetopt(curl, CURLOPT_HTTPHEADER, list);

    const CURLcode result = api->easyPerform(curl);
    if (result == CURLE_OK) {
        long code = 0;
        api->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        response.code = static_cast<int>(code);
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        response.code = 28;
        response.body = "Operation Timeout.";
    } else if (result == CURLE_SSL_CERTPROBLEM) {
        response.code = 58;
        response.body = api->easyStrerror(result);
    } else {
        response.code = -1;
        response.body = "Failed to query.";
    }
    api->slistFreeAll(list);
    api->easyCleanup(curl);
    return std::move(transfer.response);
}

HttpResponse httpPost(const std::string& url, const std::string& body, const std::map<std::string, std::string>& headers) {
    return httpRequest("POST", url, body, headers);
}

HttpResponse httpGet(const std::string& url) { return httpRequest("GET", url, std::string(), {}); }

std::string buildQueryUrl(const std::string& url, const std::map<std::string, std::string>& parameters) {
    std::string out = url + "?";
    bool first = true;
    for (const auto& [key, value] : parameters) {
        if (!first) out += "&";
        first = false;
        out += key + "=" + value;
    }
    return out;
}

} // namespace vorn
