#include "QuickExit.h"

#include <chrono>

#include "FirebirdLibrary.h"
#include "MariaDbEmbedded.h"
#include "PrivateDirectory.h"

namespace quarnel::gamedb {

void beforeQuickExit() noexcept
{
    giveBackStandardErrorNow();
    PrivateDirectory::removeAllNow();
    // A second at the most: an attachment still in use is not waited for.
    shutDownFirebirdLibrary(std::chrono::seconds(1));
}

}  // namespace quarnel::gamedb
