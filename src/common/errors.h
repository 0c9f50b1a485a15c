// The door's error numbers and the two exceptions that carry control out of deep code.
#pragma once
#include <stdexcept>
#include <string>

namespace quill {

enum ErrorNumber : int {
    kErrFileNotFound = 53,
    kErrLineIO = 57,
    kErrBadFileName = 64,
    kErrPermissionDenied = 70,
    kErrPathNotFound = 76,
    kErrDiskFull = 61,
    kErrOverflow = 6,        // a number that does not fit 16 bits
    kErrPastEndOfFile = 62,  // reading past the end of a text file
    kErrFossil = 255,        // no FOSSIL driver answered
};

// A failing file or device operation; caught only by the error trap.
struct RunTimeError : std::runtime_error {
    int number;
    std::string path;  // the file, folder or device that failed, when known
    explicit RunTimeError(int n, const std::string& what = {})
        : std::runtime_error(what.empty() ? "run-time error " + std::to_string(n) : what), number(n) {}
};

// A RunTimeError that names what failed.
inline RunTimeError RunTimeErrorAt(int n, const std::string& path) {
    RunTimeError e(n);
    e.path = path;
    return e;
}

// Thrown by ExitProgram; caught only by main, which returns `code`.
struct ProgramExit {
    int code = 0;
};

// Maps an errno value from a file operation to the door's error number.
int ErrorNumberFromErrno(int err);

}  // namespace quill
