#pragma once

// A file opened for reading without waiting, and its status read from the open descriptor: a
// caller that checks that status before reading knows what it reads, and nothing put in the
// file's place between a check and the open (a pipe or a device) can hold it in open() or read().

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

struct OpenedFile {
    int descriptor = -1; // the caller's to close; -1 when the file could not be opened or read
    int error = 0; // errno of the open() or fstat() that failed
    struct stat status = {};
};

inline OpenedFile openWithoutWaiting(const char* path)
{
    OpenedFile file;
    file.descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.descriptor < 0) {
        file.error = errno;
        return file;
    }
    if (::fstat(file.descriptor, &file.status) != 0) {
        file.error = errno;
        ::close(file.descriptor);
        file.descriptor = -1;
    }
    return file;
}

} // namespace platform
