// Process start-up shared by both programs.
#pragma once

namespace quarnel {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed. Else the
// first file the program opens (a database socket) would take that number,
// and the report would be written into it.
void ensureStandardStreams();

}  // namespace quarnel
