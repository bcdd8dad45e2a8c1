#include "app/kit/SheetHost.h"

#include "app/kit/PageHold.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

SheetHost::SheetHost(QWidget* content, const QString& title, QWidget* parent)
    : QDialog(parent), m_content(content)
{
    setObjectName(QStringLiteral("sheet"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    // The sheet's own least size, not its content's: a page taller or wider than the sheet
    // scrolls inside it.
    setMinimumSize(smallest());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

SheetHost* SheetHost::present(QWidget* content, const QString& title, QWidget* parent, QSize size)
{
    auto* host = new SheetHost(content, title, parent);
    host->setAttribute(Qt::WA_DeleteOnClose);
    host->resize(fitted(size.isValid() ? size : host->sizeHint().expandedTo(standard()), parent));
    host->open();
    return host;
}

QSize SheetHost::smallest()
{
    return {380, 320};
}

QSize SheetHost::standard()
{
    return {540, 525};
}

QSize SheetHost::fitted(QSize size, const QWidget* over)
{
    const QWidget* window = over ? over->window() : nullptr;
    QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return size.expandedTo(smallest());
    // The window manager's frame (its title bar) is outside the size asked for.
    const QSize frame = window && window->isVisible()
                            ? window->frameGeometry().size() - window->geometry().size()
                            : QSize(0, 0);
    const QSize room = screen->availableGeometry().size() - frame;
    return size.boundedTo(room).expandedTo(smallest());
}

bool SheetHost::held() const
{
    return PageHold::holds(m_content);
}

void SheetHost::dismiss()
{
    m_dismissing = true;
    done(QDialog::Rejected);
}

void SheetHost::closeForScreen()
{
    if (m_closer)
        m_closer();
    else
        dismiss();
}

void SheetHost::leave()
{
    if (!held())
        closeForScreen();
}

void SheetHost::reject()
{
    if (held() && !m_dismissing)
        return;
    QDialog::reject();
}

void SheetHost::closeEvent(QCloseEvent* event)
{
    if (held() && !m_dismissing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
