/*
 * Shows the connected computers as clickable rows, or a hint panel when there are none. The
 * constructor places both the panel and the rows' layout in one column and leaves them there.
 * After that redraw() runs on each changed() of the model, setting the panel's visibility and
 * building the rows anew from the current list.
 */
#include "app/computers/ComputersViewWidget.h"

#include "app/computers/ComputerTexts.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The equal stretches above and below the content keep it vertically centred in whatever height
// the panel gets.
QWidget* emptyPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("computers-empty"));
    auto* column = new QVBoxLayout(panel);
    column->addStretch(1);
    auto* icon = new QLabel;
    showSymbol(*icon, QStringLiteral("desktopcomputer"), 48);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel* title = FormLook::plain(QStringLiteral("No connected computers"));
    title->setFont(Look::scaled(title->font(), 1.3, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* description = RowLook::secondary(
        QStringLiteral("Sign in to Velquarin Voda on your Windows or Linux computer, then allow "
                       "a folder."),
        1.0);
    description->setAlignment(Qt::AlignCenter);
    column->addWidget(description);
    column->addStretch(1);
    return panel;
}

} // namespace

ComputersViewWidget::ComputersViewWidget(ChatList& list, Open open, QWidget* parent)
    : QWidget(parent), m_view(new ComputersView(list, this)), m_open(std::move(open)),
      m_empty(emptyPanel()), m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("computers-list"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(m_empty, 1);
    column->addLayout(m_rows);
    column->addStretch(1);
    fillWith(this, scrolling(page));
    connect(m_view, &ComputersView::changed, this, &ComputersViewWidget::redraw);
    // Fills the page from what the lists already hold, as no signal need come after the
    // construction.
    redraw();
}

void ComputersViewWidget::redraw()
{
    FormLook::clear(m_rows);
    m_empty->setVisible(m_view->devices().isEmpty());
    for (const Record& computer : m_view->devices()) {
        // A copy for the click handler: a click hands over the id alone, and the computer's page
        // looks the record up afresh.
        const QString id = computer.text(QStringLiteral("id"));
        QBoxLayout* lines = nullptr;
        QPushButton* row = RowLook::rowButton(QStringLiteral("computer-") + id, lines);
        lines->addWidget(
            RowLook::headline(QStringLiteral("desktopcomputer"),
                              computer.text(QStringLiteral("name"), QStringLiteral("Computer"))));
        QLabel* summary = FormLook::plain(ComputerTexts::summary(computer));
        summary->setFont(Look::scaled(summary->font(), 0.85));
        // Lets the mouse through to the row button underneath, so a click on the text counts as a
        // click on the row.
        summary->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(summary);
        connect(row, &QPushButton::clicked, this, [this, id] { m_open(id); });
        m_rows->addWidget(row);
    }
}
