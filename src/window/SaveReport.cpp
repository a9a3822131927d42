/*
 * Asks for a path and a format, then writes a finished document there. The format comes from the
 * suffix of the chosen name, and from the selected filter when that suffix is not a known one. The
 * filters' own text is the source of the default suffix, so each filter must keep its "(*.suffix)"
 * ending. Writing goes through a temporary file that replaces the target at the end, and failures
 * leave as an Error.
 */
#include "SaveReport.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

#include "base/Error.h"
#include "base/MessageText.h"

namespace quarnel {

namespace {

// An empty or unknown suffix gives no value rather than a default, so the caller can tell "not
// named" from "text" and fall back to the filter.
std::optional<OutputFormat> formatOfSuffix(const QString& suffix)
{
    if (suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return OutputFormat::text;
    if (suffix.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0)
        return OutputFormat::json;
    if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return OutputFormat::csv;
    return std::nullopt;
}

QString suffixOf(const QString& filter)
{
    // "Text (*.txt)" is cut after "*." to "txt)", and dropping the last character leaves "txt". A
    // filter with two patterns would not come out as one suffix.
    return filter.section(QLatin1String("*."), 1).chopped(1);
}

// By its suffix, which a translation of the filter's name keeps.
OutputFormat formatOfFilter(const QString& filter)
{
    return formatOfSuffix(suffixOf(filter)).value_or(OutputFormat::text);
}

// The format's suffix on a name without one, whichever way the filter was
// chosen.
class SaveDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        // Must come before the base class's accept(), which completes the typed name with the
        // default suffix.
        setDefaultSuffix(suffixOf(selectedNameFilter()));
        QFileDialog::accept();
    }
};

}  // namespace

std::optional<SaveTarget> askWhereToSave(QWidget* parent)
{
    const QString textFilter = QCoreApplication::translate("SaveReport", "Text (*.txt)");
    const QString jsonFilter = QCoreApplication::translate("SaveReport", "JSON (*.json)");
    const QString csvFilter = QCoreApplication::translate("SaveReport", "CSV (*.csv)");
    SaveDialog dialog(parent, QCoreApplication::translate("SaveReport", "Save the report"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({textFilter, jsonFilter, csvFilter});
    dialog.setDefaultSuffix(suffixOf(textFilter));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    dialog.selectFile(QStringLiteral("quarnel-report.txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // With the Text filter selected, "week.csv" is saved as CSV; with the JSON filter, "week.dat"
    // keeps its name and is saved as JSON.
    const QString path = dialog.selectedFiles().constFirst();
    // A suffix typed by the operator says more than the filter left as it was.
    return SaveTarget{path, formatOfSuffix(QFileInfo(path).suffix())
                                .value_or(formatOfFilter(dialog.selectedNameFilter()))};
}

void writeReport(const SaveTarget& target, const std::string& document)
{
    // An empty file would look like a report that lost its lines.
    if (target.format == OutputFormat::text && document.empty())
        throw Error("The last run read nothing, so its report has no lines: there is nothing "
                    "to save as text. Save it as JSON to keep why the run ended.");
    QSaveFile file(target.path);
    // The chain stops at the first step that fails, and a short write counts as a failure. Without
    // commit() the target keeps its former content.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(document.data(), static_cast<qint64>(document.size())) ==
                             static_cast<qint64>(document.size()) &&
                         file.commit();
    if (!written)
        throw Error("Cannot save the report to " +
                    quarnel::quoted(target.path.toStdString(), 1024) + ": " +
                    file.errorString().toStdString() +
                    ". Choose a folder you may write to, with room to spare.");
}

}  // namespace quarnel
