// One run of the driver, with the error that ended it as text.
#pragma once

#include <string>

#include "gamedb/Errors.h"
#include "run/RunDriver.h"
#include "support/RecordingView.h"

namespace quarnel::testing {

// The message of the error that ended the run, or "" after a run without one.
inline std::string runOnce(RunDriver& driver, RecordingView& view)
{
    try {
        driver.run(view);
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

}  // namespace quarnel::testing
