// Descriptor-level steps shared by the POSIX file operations of platform.h (not called by the game).
#pragma once

#ifndef _WIN32
// open(path, flags, createMode) without ever waiting (a FIFO or a device makes a plain open wait),
// kept only when it is a regular file and then put back in blocking mode. O_TRUNC is safe here:
// it acts on regular files only. 0 with *fd set, else an errno value: EISDIR for a folder, EINVAL
// for anything else that is no regular file.
int OpenRegularFile(const char* path, int flags, int createMode, int* fd);
// fsync, forgiving what cannot be synced (pipes, some special files): 0, or -1 when it failed.
int SyncDescriptor(int fd);
#endif
