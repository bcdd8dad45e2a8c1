/*
 * Builds two kinds of row for the administration pages from the kit's form pieces. Both functions
 * return a widget without a parent, which the caller must place in a layout or otherwise own. They
 * keep no state between calls.
 */
#include "app/admin/AdminLook.h"

#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/RowLook.h"
#include "app/kit/SelectableText.h"
#include "app/kit/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace AdminLook {

QWidget* labeled(const QString& label, const QString& value, const QString& valueName)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->addWidget(FormLook::plain(label));
    line->addStretch(1);
    SelectableText* shown = FormLook::selectable(value);
    Look::makeSecondary(*shown);
    if (!valueName.isEmpty())
        shown->setObjectName(valueName);
    line->addWidget(shown);
    return row;
}

QPushButton* rowButton(const QString& objectName, const QString& title, const QString& caption,
                       const QString& symbolName, const QString& note)
{
    // RowLook::rowButton() sets this to the button's inner layout, which takes the two lines.
    QBoxLayout* lines = nullptr;
    QPushButton* button = RowLook::rowButton(objectName, lines);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    if (!symbolName.isEmpty()) {
        auto* icon = new QLabel;
        showSymbol(*icon, symbolName, 16);
        top->addWidget(icon);
    }
    QLabel* heading = FormLook::plain(title);
    // Title and note each stay on one line, and the stretch after them takes up the spare width.
    heading->setWordWrap(false);
    top->addWidget(heading);
    if (!note.isEmpty()) {
        QLabel* after = FormLook::secondary(note);
        after->setWordWrap(false);
        top->addWidget(after);
    }
    top->addStretch(1);
    lines->addLayout(top);
    // Must be in place before the labels are gathered and the height is measured below; a label
    // added later would be missed by both.
    lines->addWidget(FormLook::caption(caption));
    // The whole row is the button: its labels let the clicks through.
    for (QLabel* label : button->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setMinimumHeight(std::max(button->minimumHeight(), lines->sizeHint().height()));
    return button;
}

} // namespace AdminLook
