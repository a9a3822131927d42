// Save…: the file dialog that asks where the last run's report goes and in
// which format, and the write of the document. Not the documents
// themselves, which the report's writers make (FindingsWriters.h), the
// text one aside: that is the run's own lines (ReportTranscript.h).
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "report/FindingsWriters.h"

class QWidget;

namespace quarnel {

struct SaveTarget {
    QString path;
    OutputFormat format;
};

// The file dialog over `parent`: a file name and one of the filters Text,
// JSON and CSV, the chosen filter's suffix added to a name without one. A
// suffix typed by the operator names the format, else the filter does.
// Nothing when the operator cancels.
std::optional<SaveTarget> askWhereToSave(QWidget* parent);

// Writes `document`, the report in `target.format`, to `target.path` whole
// or not at all. Throws Error with the reason when it cannot be written, or
// when a text report has no line (the run read nothing).
void writeReport(const SaveTarget& target, const std::string& document);

}  // namespace quarnel
