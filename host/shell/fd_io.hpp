#pragma once
// Whole writes to a file descriptor and a close that reports its error: a full disk or a failed network
// write may surface only when the file is closed, and a short write must never pass for a saved file.

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <unistd.h>

#include "shell/owners.hpp"

namespace nookpane::shell {

// Writes every byte, going on after a signal interrupts; false with errno set when a write fails.
inline bool write_all(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Closes what `fd` holds; false with errno set when the close itself fails.
inline bool close_reporting(UniqueFd& fd) { return ::close(fd.release()) == 0; }

}  // namespace nookpane::shell
