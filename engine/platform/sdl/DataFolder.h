// The desktop's data folder: created private to the user, owned by one game at a time through an
// advisory lock on its "lock" file (the system drops the lock when the process ends, however it
// ends), and cleared of the temporary files a crash left. Depends on POSIX and Files.
#pragma once

#include <string>

namespace eng {

// Name of the lock file inside the data folder.
constexpr const char* kLockFileName = "lock";

class DataFolder {
public:
    enum class Outcome {
        Owned,   // this process owns the folder until it ends
        InUse,   // another process owns it; `error` names it
        Unusable // it cannot be created or written; `error` says why
    };

    DataFolder() = default;
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    ~DataFolder();

    // Creates the folder (mode 0700, missing parents too), takes its lock, then makes an existing
    // folder that others may write to private when the player owns it (else warns) and removes
    // stale temporary files.
    Outcome open(const std::string& dir, std::string& error);

private:
    int _lockFd = -1;
};

} // namespace eng
