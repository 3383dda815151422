// The Windows runtime's checked fopen_s, for systems whose C runtime lacks it.
#include "platform.h"

#ifndef _WIN32
#include <cerrno>

int fopen_s(FILE** file, const char* name, const char* mode) {
  if (!file || !name || !mode) return EINVAL;
  *file = std::fopen(name, mode);
  return *file ? 0 : (errno ? errno : EIO);
}
#endif
