// The errors of the database layer, each a quarnel::Error (base/Error.h)
// whose message tells a person what failed and what to do.
#pragma once

#include <string>

#include "base/Error.h"

namespace quarnel::gamedb {

// A client library could not be loaded or lacks a function.
class LibraryError : public Error {
public:
    using Error::Error;
};

// An error reported by the database client or server, with its number.
class DatabaseError : public Error {
public:
    DatabaseError(const std::string& message, int code) : Error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// A column asked for by name is not in the result.
class FieldNotFound : public Error {
public:
    using Error::Error;
};

// A column value cannot be read as the type asked for.
class ConversionError : public Error {
public:
    using Error::Error;
};

// A connect was cut short by ConnectInterrupt::interrupt().
class InterruptedError : public Error {
public:
    using Error::Error;
};

// The connection or query is used in a state that does not allow it.
class UsageError : public Error {
public:
    using Error::Error;
};

}  // namespace quarnel::gamedb
