// The door's one error trap.
#pragma once
#include <exception>
#include <string>
#include <type_traits>

#include "common/errors.h"
#include "common/session_state.h"

namespace quill {

// The number under which a failure that is no RunTimeError is reported ("Unexplainable Error").
constexpr int kErrUnexplained = 1000;

// "File not found", "Comm Port I/O Error", ... "Unexplainable Error".
std::string ErrorText(int errorNumber);

// Shows the error, appends it to the error log and ends the program.
[[noreturn]] void ReportRunTimeError(SessionState& s, int errorNumber);

// A failure during start-up: shows the message of the session's startupStage (stage 1 "?" and
// the setup program, 2 the configuration, 3 no drop file, 4 reading it, 8 from the time limit on,
// 10 an unknown drop-file name) and ends the program; a stage without a message is reported as a
// run-time error instead. Everything but asking for the usage ends with a non-zero status.
[[noreturn]] void StartupFailure(SessionState& s);

// The text-library message that explains a failure at start-up `stage`; 0 when the stage has none.
int StartupStageMessage(int stage);

// One line for standard error on why start-up stopped at the session's stage.
std::string StartupFailureNote(const SessionState& s);

// Entered with every failure that reaches the top: the start-up stage's message, or the report.
[[noreturn]] void ErrorTrap(SessionState& s, int errorNumber);

// The top of the program hands every failure here:
//   try { ... } catch (const ProgramExit&) { throw; }
//   catch (...) { HandleFailure(s, std::current_exception()); }
// A RunTimeError goes to ErrorTrap with its number, anything else with kErrUnexplained; a
// ProgramExit passed in by mistake is simply thrown on.
[[noreturn]] void HandleFailure(SessionState& s, std::exception_ptr failure);

// Waits one second before a refused access is repeated (multi-node operation).
void ShareRetryWait(SessionState& s);

// Runs one open-access-close sequence. In multi-node operation a refused access (error 70) is
// waited out one second at a time and the whole sequence repeated, up to 25 times; the 26th
// refusal is passed on. The retry count starts again after every completed sequence.
template <class Sequence>
auto WithShareRetry(SessionState& s, Sequence&& sequence) -> decltype(sequence()) {
    for (;;) {
        try {
            if constexpr (std::is_void_v<decltype(sequence())>) {
                sequence();
                s.ending.shareRetryCount = 0;
                return;
            } else {
                auto result = sequence();
                s.ending.shareRetryCount = 0;
                return result;
            }
        } catch (const RunTimeError& e) {
            if (e.number != kErrPermissionDenied || !s.door.multiNode) throw;
            ShareRetryWait(s);
            if (++s.ending.shareRetryCount > 25) {
                s.ending.shareRetryCount = 0;
                throw;
            }
        }
    }
}

}  // namespace quill
