#include "ErrorBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace quarnel {

void showError(QWidget* parent, const QString& message)
{
    QMessageBox::critical(parent, QCoreApplication::applicationName(), message);
}

}  // namespace quarnel
