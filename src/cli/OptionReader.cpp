/*
 * Walks argv with one index that next() and value() both advance. The caller takes a name from
 * next(), then calls value(), noValue() or unknown() for that same option.
 */
#include "OptionReader.h"

#include "base/MessageText.h"

namespace quarnel {

std::optional<std::string> OptionReader::next()
{
    // index_ starts at 0, so the first call skips the program's name.
    if (++index_ >= argc_)
        return std::nullopt;
    name_ = argv_[index_];
    inlineValue_.reset();
    if (name_ == "--") {
        if (index_ + 1 < argc_)
            throw BadOptions("unknown argument " + quarnel::quoted(argv_[index_ + 1]));
        index_ = argc_;
        return std::nullopt;
    }
    if (const auto equals = name_.find('='); name_.starts_with("--") && equals != std::string::npos) {
        inlineValue_ = name_.substr(equals + 1);
        name_.resize(equals);
    }
    return name_;
}

std::string OptionReader::value()
{
    if (inlineValue_)
        return *inlineValue_;
    if (index_ + 1 >= argc_)
        throw BadOptions("option " + name_ + " needs a value");
    // Moving the index consumes the value, so next() does not read it as an option.
    return argv_[++index_];
}

void OptionReader::noValue() const
{
    if (inlineValue_)
        throw BadOptions("option " + name_ + " takes no value");
}

BadOptions OptionReader::unknown() const
{
    return BadOptions((inlineValue_ ? "unknown option " : "unknown argument ") +
                      quarnel::quoted(name_));
}

}  // namespace quarnel
