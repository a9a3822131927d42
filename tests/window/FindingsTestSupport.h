// Helpers of the window's findings tests: the window's controls by name,
// the sensor map's model and rows, and Save… through its file dialog.
#pragma once

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <optional>

#include "MainWindowTestSupport.h"
#include "WindowTestSupport.h"
#include "window/SensorMap.h"

namespace quarnel::testing {

inline SensorMap& sensorMap(QWidget& form)
{
    auto* map = form.findChild<SensorMap*>();
    if (!map || !map->findChild<QTableView*>())
        qFatal("the window has no sensor map");
    return *map;
}

// The row's pack label and cells, in the run's order.
inline QStringList rowTexts(const SensorMapModel& model, int row)
{
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column)
        texts << model.index(row, column).data().toString();
    return texts;
}

// Makes the cell of the run's `row` and `column` the map's current one.
inline void setCurrentCell(SensorMap& map, int row, int column)
{
    map.findChild<QTableView*>()->setCurrentIndex(
        map.order().mapFromSource(map.model().index(row, column)));
}

// Answers the file dialog of Save… with `filter` and `name`, or cancels it
// when `name` is empty; records and dismisses message boxes.
class SaveDialogAnswer {
public:
    SaveDialogAnswer(QString filter, QString name) : filter_(std::move(filter)), name_(std::move(name))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(5);
    }

    int dialogs = 0;
    QStringList boxes;

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            ++dialogs;
            dialog->selectNameFilter(filter_);
            if (name_.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(name_);
            static_cast<QDialog*>(dialog)->accept();  // the dialog's own checks run
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->reject();
        }
    }

    QString filter_;
    QString name_;
    QTimer timer_;
};

// Save… through its dialog; the saved file's bytes, if it was written.
inline std::optional<QByteArray> save(QWidget& form, const QString& filter, const QString& name,
                               const QString& savedAs, QStringList* boxes = nullptr)
{
    SaveDialogAnswer answer(filter, name);
    control<QPushButton>(form, "saveButton").click();
    if (answer.dialogs != 1)
        qFatal("Save… showed %d file dialogs", answer.dialogs);
    if (boxes)
        *boxes = answer.boxes;
    QFile file(savedAs);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

}  // namespace quarnel::testing
