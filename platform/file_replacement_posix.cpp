// Replacing a named file whole (the save): through symbolic links, beside other running copies of
// the game, and in place where the folder takes no new file.
#include "platform.h"
#include "posix_files.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// One replacement between its open and its commit or abandonment.
struct Replacement {
  std::string target;      // the file replaced, links resolved
  std::string temporary;   // empty: rewriting the target in place
  int lockFd = -1;         // holds the temporary's lock while the stream is closed and renamed
  bool hadTarget = false;  // the target existed: its permission bits are copied
  mode_t targetMode = 0;
};

struct Replacements {
  std::mutex mutex;
  std::map<FILE*, Replacement> open;
};

Replacements& R() {
  static Replacements replacements;
  return replacements;
}

// "a/b/c" gives "a/b/" and "c"; "c" gives "" and "c".
std::string FolderOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string LeafOf(const std::string& path) { return path.substr(FolderOf(path).size()); }

// Follows symbolic links by hand to the file they finally name, which need not exist (a dangling
// link's target is then created): the temporary file must be made beside that file, not the link.
int ResolveLinks(const std::string& name, std::string* target) {
  std::string path = name;
  for (int hops = 0;; ++hops) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) {
      if (errno != ENOENT) return errno;
      break;
    }
    if (!S_ISLNK(status.st_mode)) break;
    if (hops == 40) return ELOOP;
    std::vector<char> text(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
    ssize_t length;
    while ((length = readlink(path.c_str(), text.data(), text.size())) >= static_cast<ssize_t>(text.size()))
      text.resize(text.size() * 2);  // the link changed since lstat
    if (length < 0) return errno;
    std::string link(text.data(), static_cast<std::size_t>(length));
    path = link[0] == '/' ? link : FolderOf(path) + link;
  }
  *target = path;
  return 0;
}

bool SameFile(int fd, const std::string& path) {
  struct stat opened, named;
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// "<leaf>.<digits>.tmp": the names of this game's temporary files for the target leaf.
bool IsTemporaryName(const char* entry, const std::string& leaf) {
  std::size_t length = std::strlen(entry);
  if (length < leaf.size() + 6 || leaf.compare(0, leaf.size(), entry, leaf.size()) != 0) return false;
  if (entry[leaf.size()] != '.' || std::strcmp(entry + length - 4, ".tmp") != 0) return false;
  for (std::size_t i = leaf.size() + 1; i < length - 4; ++i)
    if (entry[i] < '0' || entry[i] > '9') return false;
  return true;
}

// Removes the temporary files that killed games left beside the target. A live game holds a lock
// on its own, so only the unlocked ones go, and each only while it is still the file at its name.
// Anything else there (links, folders, files of others) stays.
void RemoveLeftovers(const std::string& target) {
  std::string folder = FolderOf(target), leaf = LeafOf(target);
  DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return;
  while (dirent* entry = readdir(listing)) {
    if (!IsTemporaryName(entry->d_name, leaf)) continue;
    std::string path = folder + entry->d_name;
    int fd = -1;
    if (OpenRegularFile(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0, &fd) != 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) unlink(path.c_str());
    close(fd);
  }
  closedir(listing);
}

// Creates this game's temporary file new and exclusively (never through a link) and locks it. A
// cleaner of another copy may have taken the file between its creation and the lock: then it is
// not ours any more, and a new one is made once the cleaner has removed it.
int CreateTemporary(const std::string& path, int createMode, int* fd, int* lockFd) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int opened = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
    if (opened < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return errno;
    }
    if (flock(opened, LOCK_EX | LOCK_NB) == 0 && SameFile(opened, path)) {
      // The lock belongs to the open file, not the descriptor: a copy keeps it past the stream's close.
      *lockFd = fcntl(opened, F_DUPFD_CLOEXEC, 0);
      if (*lockFd < 0) {
        int error = errno;
        unlink(path.c_str());
        close(opened);
        return error;
      }
      *fd = opened;
      return 0;
    }
    close(opened);
  }
  return EEXIST;
}

// Makes a finished rename durable: the new directory entry reaches the disk too. Best effort:
// the rename itself has happened whatever this says, and some systems cannot sync a directory.
void SyncFolderOf(const std::string& path) {
  std::string folder = FolderOf(path);
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (fsync(fd) != 0 && errno == EINTR) {
  }
  close(fd);
}

bool TakeReplacement(FILE* file, Replacement* out) {
  Replacements& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.open.find(file);
  if (it == r.open.end()) return false;
  *out = it->second;
  r.open.erase(it);
  return true;
}

}  // namespace

int OpenReplacement(FILE** file, const char* name) {
  if (!file || !name || !*name) return EINVAL;
  *file = nullptr;
  Replacement replacement;
  int error = ResolveLinks(name, &replacement.target);
  if (error != 0) return error;

  // The target may exist only as a regular file the player may write; this also waits for nothing
  // and truncates nothing.
  int targetFd = -1;
  error = OpenRegularFile(replacement.target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0, &targetFd);
  if (error != 0 && error != ENOENT) return error;
  if (targetFd >= 0) {
    struct stat status;
    if (fstat(targetFd, &status) != 0) {
      error = errno;
      close(targetFd);
      return error;
    }
    replacement.hadTarget = true;
    replacement.targetMode = status.st_mode & 07777;
  }

  RemoveLeftovers(replacement.target);
  // The name is this process's own, so two copies of the game never share a temporary file. It
  // stays private (0600) until the commit gives it the target's bits; a new file gets the umask's.
  std::string temporary = replacement.target + "." + std::to_string(getpid()) + ".tmp";
  int fd = -1;
  error = CreateTemporary(temporary, replacement.hadTarget ? 0600 : 0666, &fd, &replacement.lockFd);
  if (error == 0) {
    if (targetFd >= 0) close(targetFd);
    replacement.temporary = temporary;
  } else if ((error == EACCES || error == EPERM) && targetFd >= 0) {
    // The folder takes no new file but the target may be written: rewrite it in place, from its
    // start, and cut it to the written length at the commit.
    fd = targetFd;
  } else {
    if (targetFd >= 0) close(targetFd);
    return error;
  }

  FILE* stream = fdopen(fd, "wb");  // fdopen never truncates
  if (!stream) {
    error = errno ? errno : EIO;
    close(fd);
    if (!replacement.temporary.empty()) unlink(replacement.temporary.c_str());
    if (replacement.lockFd >= 0) close(replacement.lockFd);
    return error;
  }
  {
    Replacements& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.open[stream] = replacement;
  }
  *file = stream;
  return 0;
}

int CommitReplacement(FILE* file) {
  Replacement replacement;
  if (!file) return -1;
  if (!TakeReplacement(file, &replacement)) {
    std::fclose(file);
    return -1;
  }
  int fd = fileno(file);
  if (replacement.temporary.empty()) {
    // In place: the bytes are written and synced; an older, longer file loses its tail, and the
    // cut is synced as well.
    bool ok = std::fflush(file) == 0;
    off_t written = ok ? ftello(file) : -1;
    ok = ok && written >= 0 && ftruncate(fd, written) == 0 && SyncDescriptor(fd) == 0;
    // The stream is gone after fclose, whatever it answers.
    ok = std::fclose(file) == 0 && ok;
    return ok ? 0 : -1;
  }
  bool ok = !replacement.hadTarget || fchmod(fd, replacement.targetMode) == 0;
  ok = std::fclose(file) == 0 && ok;
  // POSIX rename replaces the target in one step: readers see the old or the new file. The lock is
  // still held, so no other copy takes the temporary file away in between.
  ok = ok && std::rename(replacement.temporary.c_str(), replacement.target.c_str()) == 0;
  if (ok) SyncFolderOf(replacement.target);
  else unlink(replacement.temporary.c_str());
  close(replacement.lockFd);
  return ok ? 0 : -1;
}

void AbandonReplacement(FILE* file) {
  if (!file) return;
  Replacement replacement;
  bool known = TakeReplacement(file, &replacement);
  std::fclose(file);
  if (!known || replacement.temporary.empty()) return;
  // Still locked, so still this game's file: the target itself is never removed.
  unlink(replacement.temporary.c_str());
  close(replacement.lockFd);
}
#endif
