// The recording platform's file operations: real files, with scripted failures for the save tests.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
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
  bool failReplacementOpen = false;
  bool failSync = false;
  bool failCommit = false;
  std::map<FILE*, std::pair<std::string, std::string>> replacements;  // stream: (temporary, name)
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

// Opens `path` for writing as `name`: with writes redirected, `name` is created (or emptied) but
// the bytes go to the redirection's target.
FILE* OpenForWriting(const std::string& name, const char* mode, int* error) {
  FileScripts& f = F();
  std::string path = name;
  if (!f.writeTarget.empty()) {
    FILE* named = std::fopen(name.c_str(), mode);
    if (!named) {
      *error = errno ? errno : EIO;
      return nullptr;
    }
    std::fclose(named);
    path = f.writeTarget;
  }
  errno = 0;
  FILE* file = std::fopen(path.c_str(), mode);
  *error = file ? 0 : (errno ? errno : EIO);
  return file;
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
  int error = 0;
  if (WritesTo(mode)) {
    *file = OpenForWriting(name, mode.c_str(), &error);
    return error;
  }
  // The file opened for appending only, which writes nothing here: every read fails, as from a
  // bad disk.
  errno = 0;
  *file = std::fopen(name.c_str(), exists && f.failingReads.count(name) ? "a" : mode.c_str());
  return *file ? 0 : (errno ? errno : EIO);
}

}  // namespace

namespace rec {

void ResetFiles() { F() = FileScripts(); }
void FailFileOpen(const std::string& name, const std::string& mode) { F().failingOpens.insert({name, mode}); }
void FailReads(const std::string& name) { F().failingReads.insert(name); }
void RedirectWritesTo(const std::string& target) { F().writeTarget = target; }
void FailReplacementOpen() { F().failReplacementOpen = true; }
void FailSync() { F().failSync = true; }
void FailCommit() { F().failCommit = true; }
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

// A new file beside `name`, named as the real platform names it; following links and the
// in-place rewrite are the real platform's business, tested there.
int OpenReplacement(FILE** file, const char* name) {
  if (!file || !name) return EINVAL;
  *file = nullptr;
  bool exists = false;
  int result = F().failReplacementOpen ? EACCES : KindError(name, &exists);
  if (result == 0) {
    std::string temporary = std::string(name) + "." + std::to_string(getpid()) + ".tmp";
    *file = OpenForWriting(temporary, "wb", &result);
    if (*file) F().replacements[*file] = {temporary, name};
  }
  Log("OpenReplacement", name, "", result);
  return result;
}

int CommitReplacement(FILE* file) {
  FileScripts& f = F();
  auto it = f.replacements.find(file);
  if (it == f.replacements.end()) {
    if (file) std::fclose(file);
    Log("CommitReplacement", "", "", -1);
    return -1;
  }
  auto [temporary, name] = it->second;
  f.replacements.erase(it);
  bool ok = std::fclose(file) == 0 && !f.failCommit && std::rename(temporary.c_str(), name.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  Log("CommitReplacement", name, "", ok ? 0 : -1);
  return ok ? 0 : -1;
}

void AbandonReplacement(FILE* file) {
  FileScripts& f = F();
  auto it = f.replacements.find(file);
  std::string name;
  if (file) std::fclose(file);
  if (it != f.replacements.end()) {
    name = it->second.second;
    std::remove(it->second.first.c_str());
    f.replacements.erase(it);
  }
  Log("AbandonReplacement", name, "", 0);
}
