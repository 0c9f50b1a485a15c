// Why a session ended, with the text the activity log gives it.
#pragma once
#include <cstdint>
#include <string>

namespace quill {

enum ExitReason : int16_t {
    kExitNone = 0,
    kExitAlreadyPlayed = 2,
    kExitQuitBeforePlaying = 3,
    kExitNormal = 4,
    kExitNoAnsi = 5,
    kExitRefusedTimeAdjustment = 6,
    kExitNoInput = 7,
    kExitCarrierDropped = 8,
    kExitTimeLimit = 9,
    kExitForcedOff = 10,
    kExitPlayingElsewhere = 11,  // the caller is playing on another node
    kExitMaintenanceInterlock = 99,
};

// "Normal Exit", "Carrier Dropped", ...; "" for 0; "Playing On Another Node" for 11;
// "Maintenance Interlock Time-Out" for 99;
// "Exit Reason N" for any other number.
std::string ExitReasonText(int reason);

}  // namespace quill
