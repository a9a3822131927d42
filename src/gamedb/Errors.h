// The errors of the database layer, each a quarnel::Error (base/Error.h)
// whose message tells a person what failed and what to do; and the one
// that is not, a call the program should never have made.
#pragma once

#include <stdexcept>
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

// A value the user gave (a host, a data directory, a setting) that the
// database layer cannot take; the message says which and where to correct it.
class UsageError : public Error {
public:
    using Error::Error;
};

// The connection or query was called in a state that does not allow it: a
// fault of the program, never of what the user gave, so it is no Error and
// nothing that handles a refused value takes it for one.
class ProgrammingError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace quarnel::gamedb
