#include "app/kit/Confirmation.h"

#include "app/kit/Composed.h"
#include "app/kit/FormLook.h"
#include "app/kit/PlainMessageBox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <algorithm>

namespace {

// The box sizes itself from its labels; a spacer across its grid is the one width it keeps.
void widenFor(QMessageBox& box, const QString& message)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QFontMetrics metrics(box.font());
    const int twoLines = metrics.horizontalAdvance(message) / 2 + metrics.averageCharWidth() * 8;
    const int width = std::clamp(twoLines, 360, 560);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

QMessageBox* questionBox(const QString& name, const QString& title, const QString& message,
                         QWidget* parent, QMessageBox::Icon icon)
{
    auto* box = new QMessageBox(parent);
    // Before the width is set: a new icon lays the box out again.
    box->setIcon(icon);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Velquarin Voda"));
    // The box's labels find a line's direction from its first letter, in an isolated name too.
    box->setText(inOurDirection(title));
    box->setInformativeText(inOurDirection(message));
    makePlain(*box);
    // Last: the box lays itself out anew for each text, dropping what was added to it.
    widenFor(*box, message);
    return box;
}

Confirmation confirmation(const QString& name, const QString& title, const QString& message,
                          const QString& action, const QString& actionName, QWidget* parent,
                          Consequence consequence)
{
    QMessageBox* box = questionBox(name, title, message, parent);
    const QMessageBox::ButtonRole role = consequence == Consequence::destroys
                                             ? QMessageBox::DestructiveRole
                                             : QMessageBox::AcceptRole;
    QPushButton* confirm = box->addButton(FormLook::asWritten(action), role);
    confirm->setObjectName(actionName);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return {box, confirm};
}
