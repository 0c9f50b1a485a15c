/*
 * Gives the activity log's text for an exit reason number.
 */
#include "common/exit_reason.h"

namespace quill {

std::string ExitReasonText(int reason) {
    switch (reason) {
        // Reason 0, kExitNone, gives empty text.
        case 0: return "";
        case 2: return "Already Played Today";
        case 3: return "Quit Before Playing";
        case 4: return "Normal Exit";
        case 5: return "None ANSI - Aborted Game";
        case 6: return "Selected No, To Time Adjustment";
        case 7: return "No-Input Time-Out";
        case 8: return "Carrier Dropped";
        case 9: return "Time Limit Exceeded";
        case 10: return "Forced Off By Sysop";
        case 11: return "Playing On Another Node";
        case 99: return "Maintenance Interlock Time-Out";
        // A number with no name still gets text: 12 gives "Exit Reason 12".
        default: return "Exit Reason " + std::to_string(reason);
    }
}

}  // namespace quill
