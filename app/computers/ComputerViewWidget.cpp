/*
 * Lays out the page of one computer and keeps it in step with a ComputerView it owns. The
 * constructor builds the fixed parts once, and redraw() refills the status line and the folder
 * rows on every changed(). Show and hide events switch the model between appear() and disappear().
 * Clicks leave through the two callbacks given to the constructor, so the page does no navigation
 * of its own.
 */
#include "app/computers/ComputerViewWidget.h"

#include "app/computers/ComputerTexts.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ComputerViewWidget::ComputerViewWidget(const ChatList& list, OpenChat& openChat,
                                       Controller controller, QString id,
                                       std::function<void(const QString&)> viewSessions,
                                       StartIn startIn, QWidget* parent)
    : QWidget(parent),
      m_view(new ComputerView(list, openChat, std::move(controller), std::move(id), this)),
      m_startIn(std::move(startIn)), m_status(FormLook::plain(QString())),
      m_folders(new QVBoxLayout)
{
    setObjectName(QStringLiteral("computer"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);

    QBoxLayout* top = nullptr;
    column->addWidget(FormLook::section(QString(), top));
    auto* sessions = new QPushButton(QStringLiteral("View Voda sessions"));
    sessions->setObjectName(QStringLiteral("computer-view-sessions"));
    // Read back from the model because the id parameter was moved into it above and can no longer
    // be relied on.
    const QString shown = m_view->id();
    connect(sessions, &QPushButton::clicked, this, [viewSessions, shown] { viewSessions(shown); });
    top->addWidget(sessions);
    m_status->setObjectName(QStringLiteral("computer-status"));
    top->addWidget(m_status);

    QBoxLayout* registered = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Registered folders"), registered));
    registered->addLayout(m_folders);
    QLabel* footnote = RowLook::secondary(
        QStringLiteral("Register folders and grant App control on the computer itself. Only "
                       "start work on a computer you trust."),
        0.8);
    registered->addWidget(footnote);
    column->addStretch(1);

    fillWith(this, scrolling(page));
    connect(m_view, &ComputerView::changed, this, &ComputerViewWidget::redraw);
    // The signal reports later changes, so the first fill needs a direct call.
    redraw();
}

void ComputerViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events from the window system land here as well, so a restored window starts the
    // watching again, as a minimised one ended it in hideEvent().
    m_view->appear();
}

void ComputerViewWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_view->disappear();
}

void ComputerViewWidget::redraw()
{
    const std::optional<QString> status = m_view->status();
    m_status->setText(status.value_or(QString()));
    // Without a status the label is hidden, so it leaves no blank line under the button.
    m_status->setVisible(status.has_value());

    FormLook::clear(m_folders);
    for (const Record& folder : m_view->folders()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("folder-") + folder.text(QStringLiteral("id")));
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 6, 0, 6);
        lines->setSpacing(6);
        lines->addWidget(
            RowLook::headline(QStringLiteral("folder"), folder.text(QStringLiteral("name"))));
        QLabel* path = FormLook::plain(folder.text(QStringLiteral("displayPath")));
        path->setFont(Look::monospace(path->font(), 0.85));
        lines->addWidget(path);
        lines->addWidget(RowLook::secondary(ComputerTexts::grants(folder), 0.92));
        // The answer is taken now and holds until the next redraw; a folder that may not start a
        // session gets no button at all.
        if (m_view->canStart(folder)) {
            auto* start = new QPushButton(QStringLiteral("New Pi session"));
            start->setObjectName(QStringLiteral("folder-new-session"));
            Look::makeBorderless(*start);
            start->setStyleSheet(QStringLiteral("text-align: left;"));
            // The folder is captured by value, since the loop's reference is gone by the time of a
            // click.
            connect(start, &QPushButton::clicked, this, [this, folder] { m_startIn(folder); });
            lines->addWidget(start, 0, Qt::AlignLeft);
        }
        m_folders->addWidget(row);
    }
}
