#pragma once
// The pictures, covers and music the answers link to. With SQLite they are files under
// DATA_DIR/files; with PostgreSQL their bytes live in the database, content-addressed, so
// every host sharing it serves every file, including a host started after the upload.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config.h"
#include "database.h"

namespace gs {

struct MediaObject {
    std::string urlPath;  // below the files mount, e.g. "pictures/picture-3-1a2b3c4d.png"
    std::string contentType;
    std::int64_t size = 0;
    std::string etag;  // quoted, as sent in the ETag header (bytes in the database)
    std::string sha256;
    std::string diskPath;  // set when the bytes are a file on disk, checked to lie inside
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

}  // namespace gs
