/*
 * Maps errno values from file operations onto the door's error numbers.
 */
#include "common/errors.h"

#include <cerrno>

namespace quill {

int ErrorNumberFromErrno(int err) {
    switch (err) {
        case ENOENT: return kErrFileNotFound;
        case ENOTDIR: return kErrPathNotFound;
        case ENAMETOOLONG:
        case EISDIR:  // a folder where a file was asked for
        case EINVAL: return kErrBadFileName;
        case EACCES:
        case EPERM:
        case EROFS:
        case EAGAIN:
        case EBUSY:
        case ETXTBSY: return kErrPermissionDenied;
        case EIO: return kErrLineIO;
        case ENOSPC: return kErrDiskFull;
        // Any other errno becomes 1000 plus its value, which lies above every number in
        // ErrorNumber.
        default: return 1000 + err;
    }
}

}  // namespace quill
