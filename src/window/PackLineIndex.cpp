#include "PackLineIndex.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>
#include <iterator>
#include <utility>

namespace quarnel {

void PackLineIndex::clear()
{
    packStarts_.clear();
    batches_.clear();
    linesShown_ = 0;
}

void PackLineIndex::setPackStarts(std::vector<PackStart> packStarts)
{
    packStarts_ = std::move(packStarts);
}

void PackLineIndex::linesShown(const QString& lines)
{
    const auto count = static_cast<int>(lines.count(QLatin1Char('\n')));
    if (count == 0)
        return;
    // Each line ends in a line break, so the pane ends in an empty block
    // (unless the operator has typed there since).
    const QTextDocument& document = *pane_.document();
    const int after = document.lastBlock().text().isEmpty() ? 1 : 0;
    const QTextBlock first = document.findBlockByNumber(pane_.blockCount() - count - after);
    batches_.push_back({linesShown_, QTextCursor(first)});
    linesShown_ += count;
}

QTextBlock PackLineIndex::firstBlock(int packId) const
{
    if (batches_.empty())
        return {};
    const auto start =
        std::find_if(packStarts_.begin(), packStarts_.end(),
                     [packId](const PackStart& entry) { return entry.pack == packId; });
    if (start == packStarts_.end())
        return {};
    // The batch that holds the pack's first line; a pack whose lines are
    // not in the pane yet is shown from the pane's end.
    const std::int64_t line = std::min(start->line, linesShown_ - 1);
    const auto batch = std::prev(std::upper_bound(
        batches_.begin(), batches_.end(), line,
        [](std::int64_t wanted, const Batch& b) { return wanted < b.firstLine; }));
    const auto blockNumber =
        static_cast<int>(batch->first.block().blockNumber() + (line - batch->firstLine));
    return pane_.document()->findBlockByNumber(std::min(blockNumber, pane_.blockCount() - 1));
}

}  // namespace quarnel
