#include "engine/core/Files.h"

#include "engine/core/Log.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace eng {

std::optional<std::string> Files::readFile(const std::string& path, size_t maxBytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    auto size = fs::file_size(path, ec);
    if (ec || size > maxBytes) {
        if (!ec) log(LogLevel::Warning, "File too large, not read: %s", path.c_str());
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data(size, '\0');
    in.read(data.data(), static_cast<std::streamsize>(size));
    if (static_cast<size_t>(in.gcount()) != size) return std::nullopt;
    return data;
}

bool Files::writeFileAtomic(const std::string& path, const std::string& data) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    bool ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool Files::fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool Files::directoryExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool Files::createDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool Files::renameFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!fs::exists(from, ec)) return false;
    fs::rename(from, to, ec);
    return !ec;
}

bool Files::removeFile(const std::string& path) {
    std::error_code ec;
    return fs::remove(path, ec) && !ec;
}

std::vector<std::string> Files::listDirectory(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

std::string Files::fullPathForFilename(const std::string& name) {
    if (name.empty()) return {};
    if (name.front() == '/') return fileExists(name) ? name : std::string();
    for (const auto& dir : _searchPaths) {
        std::string p = _resourceRoot + "/" + dir + "/" + name;
        if (fileExists(p)) return p;
    }
    std::string p = _resourceRoot + "/" + name;
    return fileExists(p) ? p : std::string();
}

void Files::setWritablePath(const std::string& dir) {
    // Kept absolute: pictures saved there (the gallery's snapshots) are loaded back by full path,
    // and a relative one would be looked up among the resources instead.
    std::error_code ec;
    fs::path abs = dir.empty() ? fs::path() : fs::absolute(dir, ec);
    _writablePath = ec || abs.empty() ? dir : abs.lexically_normal().string();
    if (_writablePath.empty() || _writablePath.back() != '/') _writablePath += '/';
}

namespace {
std::unique_ptr<Files>& instance() {
    static std::unique_ptr<Files> f = std::make_unique<Files>();
    return f;
}
} // namespace

Files& files() {
    return *instance();
}

void setFiles(std::unique_ptr<Files> f) {
    // Keep the look-up settings when a test swaps the implementation.
    auto& cur = instance();
    f->setResourceRoot(cur->resourceRoot());
    f->setSearchPaths(cur->searchPaths());
    f->setWritablePath(cur->writablePath());
    cur = std::move(f);
}

} // namespace eng
