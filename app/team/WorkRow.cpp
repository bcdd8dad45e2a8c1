/*
 * Fills a link row with one task's title and state. The record is read once, in the constructor,
 * so a changed task needs a new row.
 */
#include "app/team/WorkRow.h"

#include "app/kit/ClampedLabel.h"
#include "app/kit/FormLook.h"
#include "app/team/TeamWords.h"
#include "client/api/Record.h"

#include <QLabel>
#include <QVBoxLayout>

WorkRow::WorkRow(const Record& task, QWidget* parent) : LinkRow(parent)
{
    lines()->setSpacing(4);
    auto* title = new ClampedLabel(2);
    title->setText(TeamWords::workTitle(task));
    lines()->addWidget(title);
    lines()->addWidget(FormLook::caption(TeamWords::workState(task)));
}
