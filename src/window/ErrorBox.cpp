#include "ErrorBox.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>

namespace quarnel {

namespace {

// The box lets its message be selected and copied from the keyboard: Tab
// reaches the text, Ctrl+A selects all of it wherever the focus is, and
// Ctrl+C with nothing selected copies the whole message, as message boxes
// on the common desktops do.
class ErrorBox final : public QMessageBox {
public:
    ErrorBox(QWidget* parent, const QString& message)
        : QMessageBox(QMessageBox::Critical, QCoreApplication::translate("ErrorBox", "Quarnel"),
                      message, QMessageBox::Ok, parent),
          message_(message)
    {
        // A message quotes outside text, which is never markup.
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label_ = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label_) {
            // Selectable text takes the focus by a click only, unlike Tab.
            label_->setFocusPolicy(Qt::StrongFocus);
            label_->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The label would take Ctrl+C with nothing selected and copy nothing.
        if (watched == label_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy) &&
            !label_->hasSelectedText()) {
            copyMessage();
            return true;
        }
        return QMessageBox::eventFilter(watched, event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            copyMessage();
            return;
        }
        if (event->matches(QKeySequence::SelectAll) && label_) {
            label_->setFocus(Qt::ShortcutFocusReason);
            label_->setSelection(0, static_cast<int>(message_.size()));
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

private:
    void copyMessage() { QGuiApplication::clipboard()->setText(message_); }

    QString message_;
    QLabel* label_ = nullptr;
};

}  // namespace

void showError(QWidget* parent, const QString& message)
{
    ErrorBox box(parent, message);
    box.exec();
}

}  // namespace quarnel
