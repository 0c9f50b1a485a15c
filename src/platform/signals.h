// SIGHUP and SIGTERM from the BBS mean the caller is gone: the handler only notes it, and the
// door's carrier check ends the session as for a dropped carrier. SIGPIPE is ignored. SIGWINCH
// (the sysop's terminal was resized) wakes the door's wait so that its view is painted anew.
#pragma once

namespace quill {

void InstallSignalHandlers();
bool HangupRequested();
void RequestHangupForTest(bool on);

}  // namespace quill
