#include "app/kit/PlainMessageBox.h"

#include <QLabel>
#include <QMessageBox>

void makePlain(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    // The label is Qt's own, created by the first informative text.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        informative->setOpenExternalLinks(false);
    }
}
