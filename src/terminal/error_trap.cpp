#include "terminal/error_trap.h"

#include "common/colours.h"
#include "message_numbers.h"
#include "common/exit_reason.h"
#include "terminal/text_library.h"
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
    Date day = s.platform.clock.date();
    double now = s.platform.clock.timeOfDay();
    Date after = s.platform.clock.date();
    if (after.text() != day.text()) {  // midnight passed between the two readings
        day = after;
        now = s.platform.clock.timeOfDay();
    }
    std::string line = s.door.gameName + " ERROR " + std::to_string(errorNumber) + " on " + day.text() + " at " +
                       ClockText(now, true);
    // What failed, so the sysop knows where to look.
    if (!s.ending.failurePath.empty()) line += " (" + s.ending.failurePath + ")";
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

int StartupStageMessage(int stage) {
    switch (stage) {
        case 1: return kMsgCommandLine;
        case 2: return kMsgConfigFile;
        case 3: return kMsgDropFileMissing;
        case 4: return kMsgDropFileRead;
        case 8: return kMsgLineStart;
        case 10: return kMsgDropFileType;
        default: return 0;
    }
}

std::string StartupFailureNote(const SessionState& s) {
    const std::string what = s.ending.failurePath.empty() ? "" : ": " + s.ending.failurePath;
    switch (s.door.startupStage) {
        case 1: return "start-up stopped (see " + s.door.baseFileName + " ? for the command line)";
        case 2: return "cannot use the configuration " + s.door.baseFileName + ".CFG" + what;
        case 3: return "drop file not found: " + s.door.dropFilePath;
        case 4: return "cannot read the drop file " + s.door.dropFilePath + what;
        case 8: return "cannot start the session (the caller's line)" + what;
        case 10: return "drop file name " + s.door.config.dropFileName + " is none of the known formats";
        default: return "start-up failed";
    }
}

void StartupFailure(SessionState& s) {
    int message = StartupStageMessage(s.door.startupStage);
    if (message == 0) ReportRunTimeError(s, kErrUnexplained);
    // Asking for the command line's usage is no failure; everything else here is.
    if (!(s.door.startupStage == 1 && s.door.commandLine.usage)) {
        s.ending.exitStatus = 1;
        s.ending.failureNote = StartupFailureNote(s);
    }
    try {
        SetColour(s, kLightGrey, kBlack);
        s.platform.console.clearWindow();
        s.screen.pollAfterOutput = false;  // no key cuts a fatal message short
        s.screen.endAfterMessage = true;
        ShowMessage(s, message, false);
    } catch (const ProgramExit&) {
        ExitProgram(s);  // the line is closed even when the message ended the program itself
    } catch (const RunTimeError& e) {
        // The message itself could not be shown (no text library): report the failure instead.
        s.screen.endAfterMessage = false;
        s.ending.failurePath = e.path;
        ReportRunTimeError(s, e.number);
    } catch (...) {
        s.screen.endAfterMessage = false;
        ReportRunTimeError(s, kErrUnexplained);
    }
    ExitProgram(s);
}

void ShareRetryWait(SessionState& s) { s.platform.clock.waitForInput(1.0, {}); }

void ReportRunTimeError(SessionState& s, int errorNumber) {
    if (s.ending.errorReported) ExitProgram(s);
    s.ending.errorReported = true;
    s.ending.exitStatus = 1;
    s.ending.failureNote = ErrorText(errorNumber) + " (error " + std::to_string(errorNumber) + ")" +
                    (s.ending.failurePath.empty() ? "" : ": " + s.ending.failurePath);
    // A message shown from here on (the carrier message) ends the program straight away: this
    // path neither saves nor writes the activity log.
    s.screen.endAfterMessage = true;
    s.screen.pollAfterOutput = false;
    try {
        // A caller who is already gone cannot read the report; the sysop and the error log still get it.
        if (HangupRequested() || s.platform.keyboard.hungUp() ||
            (s.door.portOpen && !s.door.localMode && CarrierLost(s.platform))) {
            s.door.localMode = true;
            s.ending.exitReason = kExitCarrierDropped;  // keeps the carrier check from starting the session end
        }
        for (int i = 0; i < 23; ++i) PrintAt(s, "", -1, -1, kBlack, kBlack, 1);
        PrintAt(s, ErrorText(errorNumber), -1, -1, kWhite, kBlack, 1);
        PrintAt(s, "Please notify SYSOP of program failure in " + s.door.gameName, -1, -1, kWhite, kBlack, 1);
        std::string line = ErrorLogLine(s, errorNumber);
        ShareMode share = NodeShare(s.door.multiNode, ShareMode::DenyNone);
        WithShareRetry(s, [&] {
            auto log = s.platform.files.open(s.GameFile(".ERR"), OpenMode::Append, share);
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
    if (errorNumber == kErrPermissionDenied && s.door.multiNode) ReportRunTimeError(s, errorNumber);
    s.platform.console.setAttribute(7);
    s.platform.console.clearWindow();
    if (StartupStageMessage(s.door.startupStage) == 0) ReportRunTimeError(s, errorNumber);
    s.screen.endAfterMessage = true;
    StartupFailure(s);
}

void HandleFailure(SessionState& s, std::exception_ptr failure) {
    if (!failure) ErrorTrap(s, kErrUnexplained);
    try {
        std::rethrow_exception(failure);
    } catch (const ProgramExit&) {
        throw;
    } catch (const RunTimeError& e) {
        s.ending.failurePath = e.path;
        ErrorTrap(s, e.number);
    } catch (...) {
        ErrorTrap(s, kErrUnexplained);
    }
}

}  // namespace quill
