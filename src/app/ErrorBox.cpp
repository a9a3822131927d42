#include "ErrorBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace quarnel {

void showError(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message,
                    QMessageBox::Ok, parent);
    // A message quotes outside text, which is never markup; and the operator
    // may want to copy it into a report of their own.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

}  // namespace quarnel
