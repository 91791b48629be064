#include "HeldStandardError.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace {

void Restore(int& saved, int& held, bool pass) {
    if (saved < 0) return;
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    saved = -1;
    if (pass && lseek(held, 0, SEEK_SET) == 0) {
        char buffer[4096];
        ssize_t count;
        while ((count = read(held, buffer, sizeof buffer)) > 0) {
            if (write(STDERR_FILENO, buffer, static_cast<std::size_t>(count)) != count) break;
        }
    }
    close(held);
    held = -1;
}

} // namespace

// Held in memory, not in a pipe: nothing reads it meanwhile, and a full
// pipe would stop the writer. Without either, nothing is held.
HeldStandardError::HeldStandardError() {
    held = memfd_create("tonwick-held-stderr", MFD_CLOEXEC);
    if (held < 0) return;
    std::fflush(stderr);
    saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || dup2(held, STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        close(held);
        saved = held = -1;
    }
}

HeldStandardError::~HeldStandardError() { Release(); }

void HeldStandardError::Release() { Restore(saved, held, true); }

void HeldStandardError::Drop() { Restore(saved, held, false); }
