/*
 * Builds a clickable row with a title and a trailing value, and finds that value label again by a
 * name derived from the row's object name.
 */
#include "app/skills/SkillRows.h"

#include "app/kit/FormLook.h"
#include "app/kit/RowLook.h"
#include "app/tasks/LinkRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace SkillRows {

LinkRow* link(const QString& objectName, const QString& title, const QString& value)
{
    auto* row = new LinkRow;
    row->setObjectName(objectName);
    auto* line = new QHBoxLayout;
    QLabel* name = FormLook::plain(title);
    // Lets clicks on the text fall through to the row beneath it.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(name, 1);
    QLabel* trailing = RowLook::secondary(value, 1.0);
    trailing->setObjectName(objectName + QStringLiteral("-value"));
    trailing->setWordWrap(false);
    trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
    trailing->setVisible(!value.isEmpty());
    line->addWidget(trailing);
    row->lines()->addLayout(line);
    return row;
}

QLabel* value(LinkRow& row)
{
    // Finds the label only while the row keeps the object name that link() gave it.
    return row.findChild<QLabel*>(row.objectName() + QStringLiteral("-value"));
}

} // namespace SkillRows
