#include "terminal/error_trap.h"

#include "common/exit_reason.h"
#include "door/startup.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "terminal/line_io.h"
#include "platform/signals.h"
#include "terminal/output.h"
#include "terminal/session_end.h"

namespace quill {
namespace {

// The error log's line: "<game> ERROR <n> on MM-DD-YYYY at HH:MM:SS".
std::string ErrorLogLine(SessionState& s, int errorNumber) {
    Date day = s.clock.date();
    double now = s.clock.timeOfDay();
    Date after = s.clock.date();
    if (after.text() != day.text()) {  // midnight passed between the two readings
        day = after;
        now = s.clock.timeOfDay();
    }
    std::string line = s.gameName + " ERROR " + std::to_string(errorNumber) + " on " + day.text() + " at " +
                       ClockText(now, true);
    // What failed, so the sysop knows where to look.
    if (!s.failurePath.empty()) line += " (" + s.failurePath + ")";
    return line + "\r\n";
}

}  // namespace

std::string ErrorText(int errorNumber) {
    switch (errorNumber) {
        case kErrFileNotFound: return "File not found";
        case kErrLineIO: return "Comm Port I/O Error";
        case kErrBadFileName: return "Bad file name specified";
        case kErrPermissionDenied: return "Permission denied";
        case kErrPathNotFound: return "Path Not Found";
        default: return "Unexplainable Error";
    }
}

void ShareRetryWait(SessionState& s) { s.clock.waitForInput(1.0, {}); }

void ReportRunTimeError(SessionState& s, int errorNumber) {
    if (s.errorReported) ExitProgram(s);
    s.errorReported = true;
    s.exitStatus = 1;
    s.failureNote = ErrorText(errorNumber) + " (error " + std::to_string(errorNumber) + ")" +
                    (s.failurePath.empty() ? "" : ": " + s.failurePath);
    // A message shown from here on (the carrier message) ends the program straight away: this
    // path neither saves nor writes the activity log.
    s.endAfterMessage = true;
    s.pollAfterOutput = false;
    try {
        // A caller who is already gone cannot read the report; the sysop and the error log still get it.
        if (HangupRequested() || s.keyboard.hungUp() || (s.portOpen && !s.localMode && CarrierLost(s))) {
            s.localMode = true;
            s.exitReason = kExitCarrierDropped;  // keeps the carrier check from starting the session end
        }
        for (int i = 0; i < 23; ++i) PrintAt(s, "", -1, -1, 0, 0, 1);
        PrintAt(s, ErrorText(errorNumber), -1, -1, 15, 0, 1);
        PrintAt(s, "Please notify SYSOP of program failure in " + s.gameName, -1, -1, 15, 0, 1);
        std::string line = ErrorLogLine(s, errorNumber);
        ShareMode share = s.multiNode ? ShareMode::DenyNone : ShareMode::None;
        WithShareRetry(s, [&] {
            auto log = s.files.open(s.GameFile(".ERR"), OpenMode::Append, share);
            log->append(line.data(), line.size());
        });
    } catch (...) {
        // A failure during the report ends the program without a second report.
    }
    ExitProgram(s);
}

void ErrorTrap(SessionState& s, int errorNumber) {
    // Refused accesses have been retried where they happened; one that still reaches the trap in
    // multi-node operation has used up its retries.
    if (errorNumber == kErrPermissionDenied && s.multiNode) ReportRunTimeError(s, errorNumber);
    s.console.setAttribute(7);
    s.console.clearWindow();
    if (StartupStageMessage(s.startupStage) == 0) ReportRunTimeError(s, errorNumber);
    s.endAfterMessage = true;
    StartupFailure(s);
}

void HandleFailure(SessionState& s, std::exception_ptr failure) {
    if (!failure) ErrorTrap(s, kErrUnexplained);
    try {
        std::rethrow_exception(failure);
    } catch (const ProgramExit&) {
        throw;
    } catch (const RunTimeError& e) {
        s.failurePath = e.path;
        ErrorTrap(s, e.number);
    } catch (...) {
        ErrorTrap(s, kErrUnexplained);
    }
}

}  // namespace quill
