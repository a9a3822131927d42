/*
 * Formats hit counts and shares as the two text tables that close a run. appendSummary walks the
 * packs twice, building each row in one reused string and handing it to the sink. Shares go
 * through shareText to percentText, which does its rounding on decimal digits rather than on the
 * binary value. Both tables skip a pack whose row total is not positive, which also keeps the
 * division by the total defined.
 */
#include "Summary.h"

#include <cstdio>

#include "scan/FamilyLayout.h"
#include "scan/IntegerText.h"

namespace quarnel {

namespace {

constexpr std::string_view dashes =
    "------      ------   -----   -----  ------   -----  ------    ----   -----";

constexpr int labelWidth = 10;
constexpr int countWidth = 8;
constexpr int shareWidth = 6;

// Characters, not bytes, so that labels with accents line up.
std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "é", bytes C3 A9,
    // counts once.
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::int32_t rowTotal(const HitTally& tally, int pack)
{
    std::int32_t total = 0;
    // The addition is checked because many large counts can exceed 32 bits; the overflow then ends
    // the summary instead of wrapping into a wrong total.
    for (const std::int32_t count : tally.row(pack))
        total = checkedAdd(total, count);
    return total;
}

// The pack's name and a colon, padded to the label column's width.
void appendLabel(std::string& line, const FamilyLayout& layout, const PackLabels& labels,
                 int pack)
{
    appendPackName(line, layout, labels, pack);
    line += ':';
    // Measures the whole line, so the caller must clear it first. A label of 10 characters or more
    // is neither cut nor padded and pushes its row to the right.
    const std::size_t length = characterCount(line);
    if (length < labelWidth)
        line.append(labelWidth - length, ' ');
}

}  // namespace

std::string shareText(std::int32_t count, std::int32_t total, std::string_view decimalSeparator)
{
    return percentText(static_cast<long double>(count) * 100.0L / static_cast<long double>(total),
                       decimalSeparator);
}

std::string percentText(long double share, std::string_view decimalSeparator)
{
    // The quotient's 18 most significant digits, rounded to nearest. Only
    // digits, sign and exponent are taken from the text, so the C library's
    // own decimal point never matters.
    char text[64];
    std::snprintf(text, sizeof text, "%.17Le", share);
    bool negative = false;
    int digits[18];
    int digitCount = 0;
    int exponent = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '-') {
            negative = true;
        } else if (*p >= '0' && *p <= '9' && digitCount < 18) {
            digits[digitCount++] = *p - '0';
        } else if (*p == 'e') {
            std::sscanf(p + 1, "%d", &exponent);
            break;
        }
    }

    // Cut after the first decimal, halves away from zero, counting tenths.
    const int kept = exponent + 2;  // integer digits plus one decimal
    // For 6.25 the digits are 6, 2, 5 and the exponent 0, so kept is 2: tenths becomes 62, the 5
    // rounds it up to 63, and the result is "6.3".
    unsigned long long tenths = 0;
    for (int i = 0; i < kept && i < digitCount; ++i)
        tenths = tenths * 10 + static_cast<unsigned>(digits[i]);
    for (int i = digitCount; i < kept; ++i)
        tenths *= 10;
    // kept is 0 for 0.05, whose first digit alone decides: 5 gives "0.1". Below 0.01 kept is
    // negative, so nothing is rounded up and digits is not indexed out of range.
    if (kept >= 0 && kept < digitCount && digits[kept] >= 5)
        ++tenths;

    std::string result;
    if (negative && tenths != 0)
        result += '-';
    result += std::to_string(tenths / 10);
    result += decimalSeparator;
    result += static_cast<char>('0' + tenths % 10);
    return result;
}

void appendSummary(gamedb::Family family, const HitTally& tally, const PackLabels& labels,
                   const UserLocale& locale, LineSink& out)
{
    const FamilyLayout& layout = layoutOf(family);
    out.appendLine("");
    out.appendLine(layout.summaryHeading);
    out.appendLine(dashes);

    std::string line;
    for (int pack = 0; pack < packCount; ++pack) {
        const std::int32_t total = rowTotal(tally, pack);
        if (total <= 0)
            continue;
        line.clear();
        appendLabel(line, layout, labels, pack);
        for (const std::int32_t count : tally.row(pack))
            appendInteger(line, count, countWidth);
        appendInteger(line, total, countWidth);
        out.appendLine(line);
    }

    out.appendLine("");

    const std::string& separator = locale.decimalSeparator();
    const std::size_t separatorBytes = separator.size();
    for (int pack = 0; pack < packCount; ++pack) {
        const std::int32_t total = rowTotal(tally, pack);
        if (total <= 0)
            continue;
        line.clear();
        appendLabel(line, layout, labels, pack);
        for (const std::int32_t count : tally.row(pack)) {
            const std::string share = shareText(count, total, separator);
            // The separator is one character, whatever its bytes.
            const std::size_t width = share.size() - separatorBytes + 1;
            line += ' ';
            if (width < shareWidth)
                line.append(shareWidth - width, ' ');
            line += share;
            line += '%';
        }
        appendInteger(line, total, countWidth);
        out.appendLine(line);
    }
}

}  // namespace quarnel
