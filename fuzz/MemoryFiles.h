// Files kept in memory for the fuzz targets: fast, and nothing of a fuzzed input reaches the disk.
#pragma once

#include "engine/core/Files.h"

#include <map>
#include <string>

// Stands in for the engine's file service with one map from full path to contents, which the
// overrides read and change. Directories are not stored: they always exist, and a listing is
// worked out from the paths. The map is public, so a target can plant files before the code under
// test runs and look at them afterwards.
class MemoryFiles : public eng::Files {
public:
    std::optional<std::string> readFile(const std::string& path, size_t maxBytes,
                                        eng::ReadFailure* failure) override {
        auto it = files.find(path);
        if (it == files.end() || it->second.size() > maxBytes) {
            if (failure) *failure = {it == files.end(), "too large"};
            return std::nullopt;
        }
        return it->second;
    }
    bool writeFileAtomic(const std::string& path, const std::string& data) override {
        files[path] = data;
        return true;
    }
    bool fileExists(const std::string& path) override { return files.count(path) > 0; }
    bool directoryExists(const std::string&) override { return true; }
    bool createDirectory(const std::string&) override { return true; }
    bool renameFile(const std::string& from, const std::string& to) override {
        auto it = files.find(from);
        if (it == files.end()) return false;
        // The contents are taken out before the erase and stored after it, so renaming a file to
        // its own name keeps it.
        std::string data = std::move(it->second);
        files.erase(it);
        files[to] = std::move(data);
        return true;
    }
    bool removeFile(const std::string& path) override { return files.erase(path) > 0; }
    std::vector<std::string> listDirectory(const std::string& dir) override {
        std::vector<std::string> out;
        // The search for a further slash starts one past the prefix, so "/mem" (from 5) and
        // "/mem/" (from 6) both list "/mem/a" and leave out "/mem/a/b".
        for (auto& [path, data] : files)
            if (path.rfind(dir, 0) == 0 && path.find('/', dir.size() + 1) == std::string::npos)
                out.push_back(path.substr(path.find_last_of('/') + 1));
        return out;
    }

    std::map<std::string, std::string> files;
};
