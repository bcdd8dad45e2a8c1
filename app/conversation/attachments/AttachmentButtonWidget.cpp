/*
 * Shows an AttachmentButton as a tool button with a menu and gives it the paths picked in the file
 * chooser. A chosen path starts a detached preparation, and the signals of m_button then drive the
 * icon, the enabled state and the menu's entries.
 */
#include "app/conversation/attachments/AttachmentButtonWidget.h"

#include "app/conversation/attachments/PhotoFilter.h"
#include "app/kit/Symbol.h"
#include "client/async/TaskSlot.h"

#include <QFileDialog>
#include <QMenu>

AttachmentButtonWidget::AttachmentButtonWidget(ChatList& chatList, Drafts& drafts, Alerts& alerts,
                                               Record chat, QWidget* parent)
    : QToolButton(parent), m_button(chatList, drafts, alerts, std::move(chat))
{
    setObjectName(QStringLiteral("add-attachment"));
    setAccessibleName(QStringLiteral("Add attachment"));
    setToolTip(QStringLiteral("Add attachment"));
    setFixedSize(38, 44);
    setIconSize(QSize(24, 24));
    setAutoRaise(true);
    // The button has no action of its own, so a press opens the menu at once.
    setPopupMode(QToolButton::InstantPopup);

    // The menu has to be set before fillMenu(), which fetches it through menu().
    setMenu(new QMenu(this));
    fillMenu();

    connect(&m_button, &AttachmentButton::chatChanged, this, &AttachmentButtonWidget::fillMenu);
    connect(&m_button, &AttachmentButton::preparingChanged, this, &AttachmentButtonWidget::redraw);
    redraw();
}

void AttachmentButtonWidget::fillMenu()
{
    QMenu* entries = menu();
    // Clearing deletes the actions the menu owns, and their connections with them, so refilling
    // neither doubles entries nor opens the chooser twice.
    entries->clear();
    QAction* photos =
        entries->addAction(symbol(QStringLiteral("photo.on.rectangle")), QStringLiteral("Photos"));
    connect(photos, &QAction::triggered, this, &AttachmentButtonWidget::pickPhoto);
    if (m_button.entries().contains(QStringLiteral("Files"))) {
        QAction* files = entries->addAction(symbol(QStringLiteral("doc")), QStringLiteral("Files"));
        connect(files, &QAction::triggered, this, &AttachmentButtonWidget::pickFile);
    }
}

void AttachmentButtonWidget::redraw()
{
    const QIcon icon = symbol(m_button.symbolName());
    setIcon(icon);
    // Without an icon for the symbol, a character stands in: "…" while preparing, "+" otherwise.
    setText(icon.isNull() ? (m_button.preparing() ? QStringLiteral("…") : QStringLiteral("+"))
                          : QString());
    // Disabled while a file is being prepared, so no second pick can be started from the menu
    // meanwhile.
    setEnabled(!m_button.preparing());
}

void AttachmentButtonWidget::pickPhoto()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Photos"), QString(), photoFilter());
    // A cancelled chooser returns an empty path, and then nothing is started.
    if (!path.isEmpty())
        runDetached(m_button.attachPhoto(path), QStringLiteral("attaching a photo"));
}

void AttachmentButtonWidget::pickFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Files"));
    if (!path.isEmpty())
        runDetached(m_button.attachFile(path), QStringLiteral("attaching a file"));
}
