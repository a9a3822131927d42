// The base of every error of the program. Every failure is an exception
// derived from quarnel::Error whose message tells a person what failed and
// what to do. No message ever contains a password.
#pragma once

#include <stdexcept>

namespace quarnel {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quarnel
