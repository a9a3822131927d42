/*
 * Loads a library at run time and looks its functions up by name, reporting a failed load or a
 * missing required function as a LibraryError.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

#include "Errors.h"

namespace quarnel::gamedb {

// handle_ is opened from file_, so file_ must stay declared before it. RTLD_NOW makes unresolved
// functions fail here, not at a later call.
SharedLibrary::SharedLibrary(std::string file, std::string kind, std::string_view package)
    : file_(std::move(file)), kind_(std::move(kind)),
      handle_(dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (!handle_)
        throw LibraryError("Cannot load the " + kind_ + " " + file_ + " (" + dlerror() +
                           "): install the " + std::string(package) + " package.");
}

void* SharedLibrary::find(const char* name) const
{
    return dlsym(handle_, name);
}

void* SharedLibrary::required(const char* name) const
{
    void* symbol = find(name);
    if (!symbol)
        throw LibraryError("The " + kind_ + " " + file_ + " lacks the function " + name +
                           ": it is not a usable " + kind_ + ".");
    return symbol;
}

}  // namespace quarnel::gamedb
