#pragma once

// What a replacement must carry over from the file it replaces: owner and
// group (where the process may set them), the exact mode, and the extended
// attributes, POSIX ACLs among them (they are two of those attributes).
class FileAttributes
{
public:
    // Gives the file open as `to` exactly the attributes of `from`; false
    // when any of them could not be set exactly.
    static bool copy(int from, int to);

    // Removes one extended attribute; false when the file system has
    // extended attributes and it could not be removed.
    static bool remove(int fd, const char *name);
};
