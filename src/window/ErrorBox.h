// The error box, and the boundary that keeps exceptions out of Qt's event
// loop: every handler that can fail runs through callHandler, which shows
// an error that leaves it the way a toolkit's default handler would.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <exception>

class QWidget;

namespace quarnel {

// A modal box with the critical icon, the program's name as the main window
// shows it ("Quarnel") as its title and `message` as its plain text,
// which the operator can select and copy, by mouse or keyboard (Tab to the
// text, Ctrl+A, Shift with the arrows or End; Ctrl+C with nothing selected
// copies the whole message). Returns when the box is dismissed.
void showError(QWidget* parent, const QString& message);

// Calls handler(); an exception that leaves it is shown with showError
// instead of travelling on.
template <typename Handler>
void callHandler(QWidget* parent, Handler&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& error) {
        showError(parent, QString::fromUtf8(error.what()));
    } catch (...) {
        showError(parent, QCoreApplication::translate("ErrorBox", "Unknown error"));
    }
}

}  // namespace quarnel
