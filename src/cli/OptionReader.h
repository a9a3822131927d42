// Reads a command line option by option, the one way quarnel-report's
// options are written: "--name=value" or "--name value" for an option that
// takes a value, "--name" for one that takes none. "--" ends the options;
// the command takes no operands, so anything after it is refused.
//
// It knows no option: the caller names them, reads their values and checks
// them (ReportOptions). Every refusal is a BadOptions with the message that
// follows "quarnel-report: " on standard error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Error.h"

namespace quarnel {

// A command line the command cannot take as written: nothing is run.
class BadOptions : public Error {
public:
    using Error::Error;
};

class OptionReader {
public:
    // Reads argv[1] to argv[argc - 1]; keeps `argv`, which must outlive it.
    OptionReader(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

    // The next option's name ("--threshold" of "--threshold=5"), or nothing
    // once the options are over. Only an argument that starts with "--" is
    // split at its first '='. Throws BadOptions "unknown argument '…'" for an
    // argument after "--".
    std::optional<std::string> next();
    // Whether the option just read was written "--name=value".
    bool hasInlineValue() const { return inlineValue_.has_value(); }
    // The value of the option just read: the text after its '=' (maybe
    // empty), else the next argument, whatever it holds ("--host --help"
    // names the host "--help"). Throws BadOptions "option --name needs a
    // value" when there is no next argument.
    std::string value();
    // For an option that takes no value. Throws BadOptions "option --name
    // takes no value" when it was written with '='.
    void noValue() const;
    // The refusal of the option just read, which the caller does not know:
    // "unknown option '--name'" when written with '=', else "unknown
    // argument '…'" with the argument as written.
    BadOptions unknown() const;

private:
    int argc_;
    const char* const* argv_;
    int index_ = 0;
    std::string name_;
    std::optional<std::string> inlineValue_;
};

}  // namespace quarnel
