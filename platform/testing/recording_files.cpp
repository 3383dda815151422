// The recording platform's file operations: real files, with scripted failures for the save tests.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "recording_platform.h"

namespace {

struct FileScripts {
  std::set<std::pair<std::string, std::string>> failingOpens;  // (name, mode)
  std::set<std::string> failingReads;
  std::string writeTarget;
  bool failSync = false;
  bool failReplace = false;
  std::vector<rec::FileCall> calls;
};

FileScripts& F() {
  static FileScripts scripts;
  return scripts;
}

bool WritesTo(const std::string& mode) { return mode.find_first_of("wa+") != std::string::npos; }

void Log(const char* op, const std::string& name, const std::string& detail, int result) {
  rec::FileCall call;
  call.op = op;
  call.name = name;
  call.detail = detail;
  call.result = result;
  F().calls.push_back(std::move(call));
}

// As on the real platform, only regular files are opened (links followed): the errno for a name
// that is something else, 0 for a regular or missing file.
int KindError(const std::string& name, bool* exists) {
  struct stat status;
  *exists = stat(name.c_str(), &status) == 0;
  if (!*exists || S_ISREG(status.st_mode)) return 0;
  return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

int Open(FILE** file, const std::string& name, const std::string& mode) {
  FileScripts& f = F();
  bool exists = false;
  int kindError = KindError(name, &exists);
  if (f.failingOpens.count({name, mode})) {
    // A protected file: reading a missing one still reports that it is missing.
    return (!WritesTo(mode) && !exists) ? ENOENT : EACCES;
  }
  if (kindError != 0) return kindError;
  std::string path = name;
  if (WritesTo(mode) && !f.writeTarget.empty()) {
    // As on a full disk: the named file is created (or emptied) but its bytes go nowhere.
    FILE* named = std::fopen(name.c_str(), mode.c_str());
    if (!named) return errno ? errno : EIO;
    std::fclose(named);
    path = f.writeTarget;
  } else if (exists && f.failingReads.count(name) && !WritesTo(mode)) {
    // The file opened for appending only, which writes nothing here: every read fails, as from a
    // bad disk.
    errno = 0;
    *file = std::fopen(name.c_str(), "a");
    return *file ? 0 : (errno ? errno : EIO);
  }
  errno = 0;
  *file = std::fopen(path.c_str(), mode.c_str());
  return *file ? 0 : (errno ? errno : EIO);
}

}  // namespace

namespace rec {

void ResetFiles() { F() = FileScripts(); }
void FailFileOpen(const std::string& name, const std::string& mode) { F().failingOpens.insert({name, mode}); }
void FailReads(const std::string& name) { F().failingReads.insert(name); }
void RedirectWritesTo(const std::string& target) { F().writeTarget = target; }
void FailSync() { F().failSync = true; }
void FailReplace() { F().failReplace = true; }
const std::vector<FileCall>& FileCalls() { return F().calls; }

}  // namespace rec

// ---- platform.h ----

int fopen_s(FILE** file, const char* name, const char* mode) {
  if (!file || !name || !mode) return EINVAL;
  *file = nullptr;
  int result = Open(file, name, mode);
  Log("fopen_s", name, mode, result);
  return result;
}

int SyncFileToDisk(FILE* file) {
  // The tests need the order of operations, not the disk: nothing is forced out here.
  int result = (!file || F().failSync) ? -1 : 0;
  Log("SyncFileToDisk", "", "", result);
  return result;
}

int ReplaceFileAtomically(const char* from, const char* to) {
  int result = -1;
  if (from && to && !F().failReplace) result = std::rename(from, to) == 0 ? 0 : -1;
  Log("ReplaceFileAtomically", from ? from : "", to ? to : "", result);
  return result;
}
