#pragma once
// Things left where the game expects one of its own JSON files and that it cannot use. They fail
// for root too: root reads past file permissions, so a chmod 000 file would prove nothing in CI.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

struct UnreadableFile {
    std::string name;
    std::string text;  // written to the file; empty for the two that are not text
    enum class Kind { Text, Directory, ReadError } kind = Kind::Text;

    void Put(const std::string& path) const {
        namespace fs = std::filesystem;
        switch (kind) {
            case Kind::Text: {
                std::ofstream(path, std::ios::binary) << text;
                break;
            }
            case Kind::Directory:
                fs::create_directories(path);
                std::ofstream(path + "/inside") << "kept";
                break;
            case Kind::ReadError:
                // Opens for everyone and fails the first read with EIO: nothing is mapped at
                // address 0 of the reading process.
                if (::symlink("/proc/self/mem", path.c_str()) != 0) std::abort();
                break;
        }
    }

    // What Put left, moved to `where` and untouched.
    bool IntactAt(const std::string& where) const {
        namespace fs = std::filesystem;
        std::error_code ec;
        switch (kind) {
            case Kind::Text: {
                std::ifstream in(where, std::ios::binary);
                return in && std::string(std::istreambuf_iterator<char>(in), {}) == text;
            }
            case Kind::Directory: {
                std::ifstream in(where + "/inside");
                std::string s;
                return in >> s && s == "kept";
            }
            case Kind::ReadError:
                return fs::is_symlink(where, ec) &&
                       fs::read_symlink(where, ec) == fs::path("/proc/self/mem");
        }
        return false;
    }
};

// 100 000 levels of arrays in an object: 200 KB that once ran the stack out.
inline std::string NestedJson(size_t levels) {
    return "{\"x\":" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

// The cases every reader of a stored file must survive. validDocument is an object the reader
// takes: with 100 000 levels of arrays added as one more member it parses as before but nests too
// deep, and padded with spaces to one byte over maxBytes it is refused for its size alone.
inline std::vector<UnreadableFile> UnreadableFiles(const std::string& validDocument,
                                                   size_t maxBytes) {
    const size_t close = validDocument.rfind('}');
    if (close == std::string::npos) std::abort();
    std::string nested = validDocument.substr(0, close) + ",\"deep\":" + std::string(100000, '[') +
                         std::string(100000, ']') + "}";
    std::string tooLarge = validDocument;
    tooLarge.resize(maxBytes + 1, ' ');
    return {
        {"nested 100000 levels", std::move(nested)},
        {"one byte over the size limit", std::move(tooLarge)},
        {"a directory in its place", "", UnreadableFile::Kind::Directory},
        {"a read that fails", "", UnreadableFile::Kind::ReadError},
    };
}

}  // namespace testsupport
