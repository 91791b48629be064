#include "SyncedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string Text(int code) { return std::generic_category().message(code); }

} // namespace

std::optional<std::string> CreateSyncedFile(const std::filesystem::path& path, std::string_view content, bool& exists) {
    exists = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        exists = errno == EEXIST;
        return Text(errno);
    }
    int failure = 0;
    for (std::size_t done = 0; done < content.size() && failure == 0;) {
        const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        if (written < 0 && errno != EINTR) failure = errno;
        if (written > 0) done += static_cast<std::size_t>(written);
    }
    // Without fsync a power cut after the rename can leave an empty file.
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    // A file system may report a failed write only at close (NFS, a full quota).
    if (::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
    if (failure != 0) return Text(failure);
    return std::nullopt;
}

std::optional<std::string> ReplaceDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return Text(errno);
    // The rename lives in the folder: it is on the disk once the folder is.
    const std::filesystem::path folder = to.parent_path().empty() ? std::filesystem::path(".") : to.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Text(errno);
    int failure = ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
    if (failure != 0) return Text(failure);
    return std::nullopt;
}
