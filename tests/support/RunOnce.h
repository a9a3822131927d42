// One run of the driver, with the error that ended it as text.
#pragma once

#include <string>

#include "gamedb/Errors.h"
#include "run/RunDriver.h"
#include "support/RecordingView.h"

namespace quarnel::testing {

// The message of the error that ended a run, or "" for a run without one.
// An error that is not an Error leaves as the exception it is.
inline std::string errorOf(const RunOutcome& outcome)
{
    if (!outcome.error)
        return "";
    try {
        std::rethrow_exception(outcome.error);
    } catch (const Error& error) {
        return error.what();
    }
}

inline std::string runOnce(RunDriver& driver, RecordingView& view)
{
    return errorOf(driver.run(view));
}

}  // namespace quarnel::testing
