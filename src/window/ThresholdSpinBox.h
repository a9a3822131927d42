// The threshold field: a spin box whose text is the value the scans read,
// within the threshold's bounds (scan/ThresholdLimits.h).
// Unlike a plain QSpinBox it lets any whole number be typed, out of range
// ones included (they are corrected only when the field loses the focus),
// and it reads its text the same way under every UI locale: "3.5" is not a
// whole number anywhere, so it never reads as 35. The arrows and keys step
// from what the text reads as, and Return leaves a typed text as it is.
#pragma once

#include <QSpinBox>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace quarnel {

// A whole number: an optional sign and ASCII digits, nothing else. Values
// beyond the 32-bit range saturate, so a huge typed number stays huge.
std::optional<std::int32_t> parseWholeNumber(QStringView text);

class ThresholdSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit ThresholdSpinBox(QWidget* parent = nullptr);

    // The field's text as a whole number, as typed; minimum() when the text
    // is not a whole number (empty, or with a decimal separator).
    std::int32_t typedValue() const;

protected:
    // In range: Acceptable. Any other text of signs, digits and decimal
    // separators: Intermediate, so it can be typed. Anything else: Invalid.
    QValidator::State validate(QString& input, int& pos) const override;
    // On leaving the field: a whole number out of range becomes the nearer
    // bound; a text that is not a whole number becomes what it reads as.
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;
    // From typedValue(), by `steps` single steps, stopping at the bounds; a
    // typed value beyond a bound goes to that bound, whichever the way.
    void stepBy(int steps) override;
    // Up while typedValue() is below the maximum, Down while it is above
    // the minimum, both while it is out of range: a step never goes on past
    // a bound.
    StepEnabled stepEnabled() const override;
    // Return and Enter go to the window untouched: a QSpinBox would correct
    // the text on them, before the field has lost the focus.
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quarnel
