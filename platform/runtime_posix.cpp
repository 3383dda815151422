// File operations that the POSIX C runtime lacks or offers only unportably: the Windows runtime's
// checked fopen_s, taking only regular files and never waiting, and forcing a file onto the disk.
#include "platform.h"
#include "posix_files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int OpenRegularFile(const char* path, int flags, int createMode, int* fd) {
  *fd = -1;
  int opened;
  do {
    opened = open(path, flags | O_NONBLOCK, createMode);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno ? errno : EIO;
  struct stat status;
  int error = 0;
  if (fstat(opened, &status) != 0) error = errno ? errno : EIO;
  else if (S_ISDIR(status.st_mode)) error = EISDIR;
  else if (!S_ISREG(status.st_mode)) error = EINVAL;
  else {
    int mode = fcntl(opened, F_GETFL);
    if (mode < 0 || fcntl(opened, F_SETFL, mode & ~O_NONBLOCK) != 0) error = errno ? errno : EIO;
  }
  if (error != 0) {
    close(opened);
    return error;
  }
  *fd = opened;
  return 0;
}

int SyncDescriptor(int fd) {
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

int fopen_s(FILE** file, const char* name, const char* mode) {
  if (!file || !name || !mode) return EINVAL;
  *file = nullptr;
  // The C modes: r, w or a, then b (meaningless here), + and x in any order.
  bool plus = std::strchr(mode, '+') != nullptr;
  int flags;
  switch (mode[0]) {
    case 'r': flags = 0; break;
    case 'w': flags = O_CREAT | O_TRUNC | (std::strchr(mode, 'x') ? O_EXCL : 0); break;
    case 'a': flags = O_CREAT | O_APPEND; break;
    default: return EINVAL;
  }
  flags |= plus ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
  int fd = -1;
  int error = OpenRegularFile(name, flags, 0666, &fd);
  if (error != 0) return error;
  const char* streamMode = mode[0] == 'r' ? (plus ? "r+" : "r") : mode[0] == 'w' ? (plus ? "w+" : "w") : (plus ? "a+" : "a");
  // fdopen never truncates: "w" only names the direction here.
  *file = fdopen(fd, streamMode);
  if (!*file) {
    error = errno ? errno : EIO;
    close(fd);
    return error;
  }
  return 0;
}

int SyncFileToDisk(FILE* file) {
  if (!file) return -1;
  int fd = fileno(file);
  if (fd < 0) return -1;
  return SyncDescriptor(fd);
}
#endif
