// File operations that the POSIX C runtime lacks or offers only unportably: the Windows runtime's
// checked fopen_s, forcing a file onto the disk and replacing a file in one step.
#include "platform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Makes a finished rename durable: the new directory entry reaches the disk too. Best effort:
// the rename itself has happened whatever this says, and some systems cannot sync a directory.
void SyncDirectoryOf(const char* path) {
  std::string directory(path);
  std::string::size_type slash = directory.rfind('/');
  if (slash == std::string::npos) directory = ".";
  else directory.resize(slash == 0 ? 1 : slash);
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (fsync(fd) != 0 && errno == EINTR) {
  }
  close(fd);
}

}  // namespace

int fopen_s(FILE** file, const char* name, const char* mode) {
  if (!file || !name || !mode) return EINVAL;
  errno = 0;
  *file = std::fopen(name, mode);
  return *file ? 0 : (errno ? errno : EIO);
}

int SyncFileToDisk(FILE* file) {
  if (!file) return -1;
  int fd = fileno(file);
  if (fd < 0) return -1;
#ifdef F_FULLFSYNC
  // macOS: plain fsync stops at the drive's cache; this goes through it where the drive allows.
  if (fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  while (fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // Pipes, sockets and some special files cannot be synced: there is nothing to force.
    if (errno == EINVAL || errno == EROFS || errno == ENOTSUP) return 0;
    return -1;
  }
  return 0;
}

int ReplaceFileAtomically(const char* from, const char* to) {
  if (!from || !to) return -1;
  // POSIX rename replaces an existing target in one step: readers see the old or the new file.
  if (std::rename(from, to) != 0) return -1;
  SyncDirectoryOf(to);
  return 0;
}
#endif
