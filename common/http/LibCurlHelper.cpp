/*
 * Performs blocking HTTP transfers, each through a fresh libcurl easy handle. HttpGet and HttpPost
 * both go through FetchInto, which streams the body into a fixed buffer supplied by the caller via
 * BufferWriter. HttpGetFile streams the body into a newly opened file via FileWriter, under a byte
 * cap. Each path checks the URL scheme, applies the shared options and stop predicate from
 * CurlTransfer, and runs the transfer. It then judges success by the libcurl code and a 2xx
 * status, and releases the handle. UrlEncode is a separate static helper that does not use
 * libcurl.
 */
#include "common/http/LibCurlHelper.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/http/CurlTransfer.h"
#include "platform/os/Log.h"
#include "platform/os/Path.h"
#include "platform/os/UniqueFd.h"

namespace {

using qv::http::IsSuccessStatus;

// The reply buffer handed to the in-memory writer.
struct ReplyBuffer {
    char* data;
    int capacity;
    int used;
};

// Copies as much of the chunk as fits. Example: with capacity 10 and used 8, a 5-byte chunk copies
// 2 bytes and returns 2. libcurl treats any count below size * count as a write error and stops. A
// call that arrives with the buffer already full fails at once, so a capacity of 0 refuses any
// body byte.
std::size_t BufferWriter(char* data, std::size_t size, std::size_t count, void* context) {
    auto* reply = static_cast<ReplyBuffer*>(context);
    if (!data || !reply || !reply->data || reply->used >= reply->capacity) return CURL_WRITEFUNC_ERROR;
    const std::size_t total = size * count;
    const std::size_t room = static_cast<std::size_t>(reply->capacity - reply->used);
    const std::size_t taken = total < room ? total : room;
    std::memcpy(reply->data + reply->used, data, taken);
    reply->used += static_cast<int>(taken);
    return taken;  // less than given ends the transfer: the reply did not fit
}

struct FileSink {
    std::FILE* file;
    std::int64_t written;
};

// The cap is checked before writing, so a chunk that would cross kMaxFileBytes is dropped whole.
// With 100 bytes of room left, a 200-byte chunk writes nothing and ends the transfer. A short
// fwrite returns fewer bytes than given, which libcurl also takes as a write error.
std::size_t FileWriter(char* data, std::size_t size, std::size_t count, void* context) {
    auto* sink = static_cast<FileSink*>(context);
    if (!sink || !sink->file) return CURL_WRITEFUNC_ERROR;
    const std::size_t total = size * count;
    if (sink->written + static_cast<std::int64_t>(total) > CLibCurlHelper::kMaxFileBytes) return CURL_WRITEFUNC_ERROR;
    const std::size_t put = std::fwrite(data, 1, total, sink->file);
    sink->written += static_cast<std::int64_t>(put);
    return put;
}

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

CLibCurlHelper::CLibCurlHelper(std::function<bool()> stopRequested) : m_stopRequested(std::move(stopRequested)) {}

int CLibCurlHelper::HttpPost(const char* url, const char* body, char* reply, int capacity) {
    // Without a body libcurl would read one from standard input.
    return FetchInto(url, body ? body : "", reply, capacity);
}

int CLibCurlHelper::HttpGet(const char* url, char* reply, int capacity) {
    return FetchInto(url, nullptr, reply, capacity);
}

int CLibCurlHelper::FetchInto(const char* url, const char* postBody, char* reply, int capacity) {
    if (!qv::http::IsWebUrl(url)) {
        QV_LOGE("url:%s refused: only http and https are fetched", url ? url : "(null)");
        return -1;
    }
    qv::http::EnsureCurlReady();
    CURL* curl = curl_easy_init();
    if (!curl) return -1;
    // A negative capacity is treated as 0. used counts the bytes copied and becomes the result on
    // success.
    ReplyBuffer buffer{reply, capacity < 0 ? 0 : capacity, 0};
    curl_slist* headers = nullptr;
    if (postBody) {
        headers = curl_slist_append(nullptr, "Content-Type:application/x-www-form-urlencoded;charset=UTF-8");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    qv::http::SetCommonOptions(curl, url, &m_stopRequested);
    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, BufferWriter);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kRequestTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);

    int result = -1;
    const CURLcode code = qv::http::Perform(curl, &m_stopRequested);
    if (code != CURLE_OK) {
        QV_LOGE("url:%s easy_perform return CURLcode:%d", url, static_cast<int>(code));
    } else if (const long status = qv::http::ResponseCode(curl); !IsSuccessStatus(status)) {
        QV_LOGE("url:%s return code:%d.", url, static_cast<int>(status));
    } else {
        result = buffer.used;
    }
    // headers stays null on a GET, which curl_slist_free_all accepts. The list is freed only after
    // Perform, because libcurl reads it during the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

int CLibCurlHelper::HttpGetFile(const char16_t* path, const char* url) {
    if (!path || !qv::http::IsWebUrl(url)) {
        QV_LOGE("url:%s refused: only http and https are fetched", url ? url : "(null)");
        return 0;
    }
    qv::http::EnsureCurlReady();
    CURL* curl = curl_easy_init();
    if (!curl) return 0;
    const std::string native = qv::os::NativePath(path);
    // O_NOFOLLOW makes open fail when the last path component is a symbolic link. O_TRUNC empties
    // an existing file before any byte arrives.
    qv::os::UniqueFd fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    // Release is called only after fdopen succeeds, so when fdopen fails the descriptor is still
    // held by fd.
    std::FILE* file = fd ? ::fdopen(fd.Get(), "wb") : nullptr;
    if (!file) {
        QV_LOGE("cannot open %s: %s", native.c_str(), std::strerror(errno));
        curl_easy_cleanup(curl);
        return 0;
    }
    fd.Release();  // the FILE closes it
    FileSink sink{file, 0};
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    qv::http::SetCommonOptions(curl, url, &m_stopRequested);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, FileWriter);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxFileBytes));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kFileTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kFileTimeoutSeconds);

    int result = 0;
    const CURLcode code = qv::http::Perform(curl, &m_stopRequested);
    if (code != CURLE_OK) {
        if (sink.written >= kMaxFileBytes || code == CURLE_FILESIZE_EXCEEDED)
            QV_LOGE("url:%s refused: larger than %d bytes", url, static_cast<int>(kMaxFileBytes));
        QV_LOGE("url:%s easy_perform return:%d", url, static_cast<int>(code));
    } else if (const long status = qv::http::ResponseCode(curl); !IsSuccessStatus(status)) {
        QV_LOGE("url:%s return code:%d.", url, static_cast<int>(status));
    } else if (status == 206 || sink.written == 0) {
        // A part of the file, or none of it (204 and other empty answers).
        QV_LOGE("url:%s return code:%d with %lld bytes: not a whole file", url, static_cast<int>(status),
                static_cast<long long>(sink.written));
    } else {
        result = 1;
    }
    // fclose flushes buffered data, so a write that fails only here still turns a successful
    // transfer into 0.
    if (std::fclose(file) != 0 && result) {
        QV_LOGE("cannot write %s: %s", native.c_str(), std::strerror(errno));
        result = 0;
    }
    curl_easy_cleanup(curl);
    return result;
}

int CLibCurlHelper::UrlEncode(const char* source, char* target, int capacity) {
    if (!source || !target || capacity <= 0) return 0;
    static constexpr char kHex[] = "0123456789ABCDEF";
    int n = 0;
    for (const char* p = source; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsAsciiAlnum(c) || IsAsciiSpace(c)) {
            // Each branch keeps room for the terminator. Example: "a b&" becomes "a+b%26", which
            // needs capacity 7. With capacity 6, the '&' finds n = 3, and 3 + 3 >= 6, so 0 is
            // returned with the target left unterminated.
            if (n + 1 >= capacity) return 0;
            target[n++] = IsAsciiSpace(c) ? '+' : static_cast<char>(c);
        } else {
            if (n + 3 >= capacity) return 0;
            target[n++] = '%';
            target[n++] = kHex[c >> 4];
            target[n++] = kHex[c & 0xF];
        }
    }
    target[n] = '\0';
    return 1;
}
