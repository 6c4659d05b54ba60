#pragma once
// The files the answers link to: looked up by their published name, answered with ranges
// (music players seek, interrupted downloads resume) and validators (a cache or proxy in front
// asks again cheaply).
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http_exchange.h"
#include "media_store.h"

namespace gs {

struct ServedFile {
    std::uint64_t size = 0;
    std::string contentType;
    std::string etag;  // quoted, as sent
    std::optional<std::time_t> lastModified;
    std::string cacheControl;
    std::shared_ptr<ByteSource> source;
};

// The published file `name` (the part of the link after the files mount), or nothing when no
// such name was published or its bytes are not where the store keeps them.
std::optional<ServedFile> openServedFile(const std::shared_ptr<MediaStore>& media,
                                         const std::string& name);

struct ByteRange {
    enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
    std::uint64_t first = 0;  // inclusive
    std::uint64_t last = 0;   // inclusive
};
// A Range field against a body of `size` bytes. One range of bytes is honoured; several, another
// unit or a malformed field mean the whole body, as a server may always answer.
ByteRange parseRange(std::string_view field, std::uint64_t size);

// True when an If-None-Match field names `etag` (weak comparison) or is "*".
bool etagMatches(std::string_view field, std::string_view etag);

// The reply to a GET or HEAD of `file` under the request's range and conditional fields.
HttpReply fileReply(const ServedFile& file, const HttpRequest& req);

// RFC 9110's date form, "Fri, 25 Dec 2026 07:53:47 GMT".
std::string httpDate(std::time_t t);

}  // namespace gs
