#include "app/thismac/FormSection.h"

#include "app/kit/Look.h"
#include "app/kit/Tone.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace FormSection {

QVBoxLayout* add(QVBoxLayout& into, const QString& header, const QString& name)
{
    QWidget* parent = into.parentWidget();
    if (!header.isEmpty()) {
        auto* title = new QLabel(header, parent);
        title->setTextFormat(Qt::PlainText);
        title->setFont(Look::scaled(title->font(), 0.95, QFont::DemiBold));
        Look::makeSecondary(*title);
        title->setContentsMargins(10, 8, 0, 0);
        into.addWidget(title);
    }
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(14, 10, 14, 10);
    rows->setSpacing(8);
    into.addWidget(panel);
    return rows;
}

QHBoxLayout* row(QVBoxLayout& section, const QString& label, QWidget* value)
{
    auto* line = new QHBoxLayout;
    auto* name = new QLabel(label, section.parentWidget());
    name->setTextFormat(Qt::PlainText);
    line->addWidget(name);
    line->addStretch(1);
    line->addWidget(value);
    section.addLayout(line);
    return line;
}

QLabel* plainLabel(const QString& text, const QString& name, bool selectable, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* valueLabel(const QString& text, const QString& name, QWidget* parent)
{
    QLabel* label = plainLabel(text, name, true, parent);
    label->setWordWrap(false);
    return label;
}

void makeRed(QLabel& label)
{
    setTone(label, Tone::failure);
}

} // namespace FormSection
