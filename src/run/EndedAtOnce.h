// The words for a run ended at once, by a second Stop, a second Ctrl-C or a
// signal: both programs write them into the report's documents, so a saved
// file reads the same whichever program ended the run. Not how the run
// ends (the programs do that); only what the documents then say.
#pragma once

namespace quarnel {

// Ended before the connection was made: no game was read.
inline constexpr const char* connectEndedText = "stopped while connecting; nothing was read";
// Ended while reading: the summary holds what was read up to then.
inline constexpr const char* endedNowText =
    "stopped at once; the summary counts what was read up to then";
// The same end for a JSON or CSV document, which has no summary.
inline constexpr const char* documentEndedNowText =
    "stopped at once; the document holds what was read up to then";

}  // namespace quarnel
