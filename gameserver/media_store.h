#pragma once
// The pictures, covers and music the answers link to. With SQLite they are files under
// DATA_DIR/files; with PostgreSQL their bytes live in the database, content-addressed, so
// every host sharing it serves every file, including a host started after the upload.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config.h"
#include "database.h"

namespace gs {

struct MediaObject {
    std::string urlPath;  // below the files mount, e.g. "pictures/picture-3-1a2b3c4d.png"
    std::string contentType;
    std::int64_t size = 0;
    std::string etag;  // quoted, as sent in the ETag header
    std::string sha256;
    std::string diskPath;  // set when the bytes are a file on disk
};

class MediaStore {
  public:
    MediaStore(const Config& config, Database& db);
    bool inDatabase() const { return inDatabase_; }

    // Stores bytes under urlPath (replacing what was there) and returns the link path
    // ("/files/" + urlPath) the answers carry.
    std::string publish(const std::string& urlPath, const std::string& bytes,
                        const std::string& contentType);
    // Forgets a published file; its bytes go when nothing else refers to them.
    void withdraw(const std::string& urlPath);
    // The link path of an answer back to its urlPath; empty when it is not one of ours.
    std::string urlPathOf(const std::string& link) const;

    std::optional<MediaObject> find(const std::string& urlPath);
    // Up to length bytes from offset; fewer only at the end of the object.
    std::string read(const MediaObject& object, std::int64_t offset, std::int64_t length);

    // A PostgreSQL deployment whose files were written to one host's disk: their bytes are
    // moved into the database so every host serves them. Returns the number moved.
    int adoptLocalFiles(std::ostream& log);

  private:
    const Config& config_;
    Database& db_;
    bool inDatabase_;
    std::string filesRoot_;
};

// What to answer to a GET of an object: status 200, 206 (one byte range), 304 (the client's
// copy is current) or 416 (a range past the end), the headers to send, and for 200/206 the
// byte span of the body. Multiple ranges are answered with the whole object, as RFC 9110
// allows.
struct MediaReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::int64_t offset = 0;
    std::int64_t length = 0;
};
MediaReply answerMedia(const MediaObject& object, const std::string& rangeHeader,
                       const std::string& ifNoneMatch);

}  // namespace gs
