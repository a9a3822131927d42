// Conversions of a column value given as text, as the MySQL text protocol
// (and the in-memory rows of tests) deliver them. Errors name the column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Driver.h"
#include "base/DateTime.h"

namespace quarnel::gamedb {

// A whole number in the signed 32-bit range: optional '-', then digits.
std::int32_t parseInteger(std::string_view text, std::string_view column);

enum class IntegerText { valid, notAnInteger, outOfRange };
// The same without building an error, for the per-row path.
IntegerText readInteger(std::string_view text, std::int32_t& value) noexcept;

// The ConversionError for a value `text` of `column` that is not a valid
// integer (`status`), or that cannot be read as `what` ("a date-time").
[[noreturn]] void cannotReadInteger(IntegerText status, std::string_view text,
                                    std::string_view column);
[[noreturn]] void cannotRead(std::string_view text, std::string_view column, const char* what);

// "YYYY-MM-DD", optionally followed by " HH:MM:SS" and a fraction, which is
// dropped. The zero date 0000-00-00 reads as day 0.
DateTime parseDateTime(std::string_view text, std::string_view column);

// A cursor whose cells are text or NULL; the conversions are shared.
class TextCursor : public Cursor {
public:
    std::int32_t integer(int column) const final;
    std::string_view text(int column) const final;
    DateTime dateTime(int column) const final;
    bool isNull(int column) const final
    {
        std::size_t length;
        return cell(column, length) == nullptr;
    }

protected:
    // The cell's bytes, or nullptr for NULL.
    virtual const char* cell(int column, std::size_t& length) const = 0;
};

}  // namespace quarnel::gamedb
