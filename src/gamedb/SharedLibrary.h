// A vendor's shared library opened with dlopen, and its functions bound by
// name. The drivers link none of the client libraries: a missing library
// or function is an error that says which package to install.
//
// A library once opened is never closed: the handles and threads it made
// must outlive every object that uses them, and the vendors' libraries keep
// process-wide state that cannot be set up twice.
#pragma once

#include <string>
#include <string_view>

namespace quarnel::gamedb {

class SharedLibrary {
public:
    // Opens `file`, a name the dynamic loader searches for or a path.
    // `kind` says what it is in messages ("Firebird client library");
    // `package` is the Debian package that installs it. Throws LibraryError
    // "Cannot load the <kind> <file> (<loader's reason>): install the
    // <package> package."
    SharedLibrary(std::string file, std::string kind, std::string_view package);

    // Binds a function the driver cannot do without. Throws LibraryError
    // naming the file and the function when the library lacks it.
    template <typename Function>
    void bind(const char* name, Function& function) const
    {
        function = reinterpret_cast<Function>(required(name));
    }

    // Binds a function that only some builds of the library have; returns
    // whether it was found (`function` is null otherwise).
    template <typename Function>
    bool bindOptional(const char* name, Function& function) const
    {
        function = reinterpret_cast<Function>(find(name));
        return function != nullptr;
    }

    const std::string& file() const { return file_; }

private:
    void* find(const char* name) const;
    void* required(const char* name) const;

    std::string file_;
    std::string kind_;
    void* handle_;
};

}  // namespace quarnel::gamedb
