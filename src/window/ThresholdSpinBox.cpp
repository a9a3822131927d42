/*
 * Reads the field's text through one parser, so validation, correction, stepping and typedValue()
 * agree on what a text means. A text that is no whole number counts as the minimum wherever a
 * value is needed.
 */
#include "ThresholdSpinBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <algorithm>
#include <limits>

#include "scan/ThresholdLimits.h"

namespace quarnel {

std::optional<std::int32_t> parseWholeNumber(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    // Also catches a lone sign, whose digits are missing.
    if (text.isEmpty())
        return std::nullopt;
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Capping at 2147483648 keeps the product within 64 bits however many digits follow. It is
        // one above the 32-bit maximum so that, negated, it still reaches the 32-bit minimum.
        value = std::min(value * 10 + (c.unicode() - u'0'), limit + 1);
    }
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), limit));
}

ThresholdSpinBox::ThresholdSpinBox(QWidget* parent) : QSpinBox(parent)
{
    // The range comes first: a new QSpinBox spans 0 to 99, and setValue cuts to the range in
    // force.
    setRange(minThreshold, maxThreshold);
    setValue(defaultThreshold);
    // The field is corrected only on leaving it, never while it is typed.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // The layout leaves the field no room for the 2 pixels that a line edit
    // keeps on either side of its text; without them 999999 shows whole.
    lineEdit()->setTextMargins(-2, 0, -2, 0);
}

std::int32_t ThresholdSpinBox::typedValue() const
{
    return parseWholeNumber(text()).value_or(minimum());
}

QValidator::State ThresholdSpinBox::validate(QString& input, int&) const
{
    if (const auto value = parseWholeNumber(input))
        return *value >= minimum() && *value <= maximum() ? QValidator::Acceptable
                                                          : QValidator::Intermediate;
    // An empty text passes too, so the field can be cleared before a new number is typed.
    const bool typeable = std::all_of(input.cbegin(), input.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u',';
    });
    return typeable ? QValidator::Intermediate : QValidator::Invalid;
}

void ThresholdSpinBox::fixup(QString& input) const
{
    const std::int32_t value = parseWholeNumber(input).value_or(minimum());
    input = textFromValue(std::clamp(value, minimum(), maximum()));
}

int ThresholdSpinBox::valueFromText(const QString& text) const
{
    return parseWholeNumber(text).value_or(minimum());
}

QString ThresholdSpinBox::textFromValue(int value) const
{
    // QString::number writes no group separators, so parseWholeNumber can read the result back
    // under any locale.
    return QString::number(value);
}

void ThresholdSpinBox::stepBy(int steps)
{
    if (isReadOnly())
        return;
    const std::int32_t typed = typedValue();
    // A typed value beyond a bound goes to that bound first, whichever way.
    std::int64_t stepped = typed;
    // The product is taken in 64 bits so that a large step count cannot overflow. With bounds 1 to
    // 10 and single steps, 9 moved by 5 gives 14 and is cut to 10, while a typed 50 skips the
    // addition and becomes 10 even on a step down.
    if (typed >= minimum() && typed <= maximum())
        stepped += std::int64_t{steps} * std::int64_t{singleStep()};
    setValue(static_cast<int>(std::clamp<std::int64_t>(stepped, minimum(), maximum())));
    if (style()->styleHint(QStyle::SH_SpinBox_SelectOnStep, nullptr, this))
        selectAll();
}

QAbstractSpinBox::StepEnabled ThresholdSpinBox::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    const std::int32_t value = typedValue();
    // Matches stepBy, which brings such a value back to a bound in either direction.
    if (value < minimum() || value > maximum())
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (value < maximum())
        enabled |= StepUpEnabled;
    if (value > minimum())
        enabled |= StepDownEnabled;
    return enabled;
}

void ThresholdSpinBox::keyPressEvent(QKeyEvent* event)
{
    // An ignored key event travels on to the parent widget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

}  // namespace quarnel
