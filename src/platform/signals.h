// The signals the door handles. SIGHUP, SIGTERM and SIGINT mean the caller is gone (from the BBS,
// or someone stopping the door): the handler only notes it, and the door's carrier check ends the
// session as for a dropped carrier, so the record is saved and the terminal given back by the
// usual way out. SIGPIPE is ignored. SIGWINCH (the sysop's terminal was resized) wakes the door's
// wait so that its view is painted anew.
//
// Any other signal that would end the program (SIGQUIT, SIGABRT, a crash, ...) leaves no time for
// that: its handler puts the sysop's terminal back itself, from what was kept for it here, and the
// signal then takes its course.
#pragma once
#include <termios.h>

#include <string_view>

namespace quill {

void InstallSignalHandlers();
// A descriptor that becomes readable when a signal the door handles has come (-1 before
// InstallSignalHandlers); the clock's wait watches it, so no signal waits for a time-out.
int SignalWakeFd();
// Empties it once a wait has woken.
void DrainSignalWakes();
bool HangupRequested();
void RequestHangupForTest(bool on);

// The terminal modes to set again on `fd` if a fatal signal comes; `modes` null forgets them.
void KeepModesForFatalSignal(int fd, const termios* modes);
// The bytes that give `fd` its screen back if a fatal signal comes (at most 64); empty forgets them.
void KeepScreenRestoreForFatalSignal(int fd, std::string_view bytes);

}  // namespace quill
