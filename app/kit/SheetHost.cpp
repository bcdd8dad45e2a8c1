#include "app/kit/SheetHost.h"

#include "app/kit/NavigationStack.h"
#include "app/kit/PageHold.h"
#include "app/kit/PageTitle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The room the desktop's frame, its title bar and borders, takes around `window`.
QSize frame(const QWidget* window)
{
    if (window && window->isVisible()) {
        const QSize measured = window->frameGeometry().size() - window->geometry().size();
        if (measured != QSize(0, 0))
            return measured;
    }
    // A Wayland compositor that draws the title bar itself does not say how tall it is, and may
    // centre a dialog by its content alone (sway does), the title bar then standing above: room
    // is kept for a title bar of two lines of text, a little more than the common desktops draw,
    // above and below the content.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        const int line = QFontMetrics(QApplication::font()).height();
        return {line / 2, 2 * 2 * line};
    }
    return {0, 0};
}

} // namespace

SheetHost::SheetHost(QWidget* content, const QString& title, QWidget* parent)
    : QDialog(parent), m_content(content), m_followsPages(title.isEmpty())
{
    setObjectName(QStringLiteral("sheet"));
    setWindowModality(Qt::WindowModal);
    // The sheet's own least size, not its content's: a page taller or wider than the sheet
    // scrolls inside it.
    setMinimumSize(smallest());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setWindowTitle(m_followsPages ? PageTitle::shown(*content) : title);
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
    // The frame (its title bar) is outside the size asked for, and is taken to be as large as
    // that of the window `over` is in.
    const QSize room = screen->availableGeometry().size() - frame(window);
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

bool SheetHost::event(QEvent* event)
{
    if (event->type() != PageTitle::changedEvent())
        return QDialog::event(event);
    if (m_followsPages)
        setWindowTitle(PageTitle::shown(*m_content));
    return true;
}

void SheetHost::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && wentBack())
        return;
    QDialog::keyPressEvent(event);
}

bool SheetHost::wentBack()
{
    // The stacks on view, innermost first: the page the person sees is left before the one
    // around it.
    const auto depth = [this](const QWidget* widget) {
        int steps = 0;
        for (; widget && widget != this; widget = widget->parentWidget())
            ++steps;
        return steps;
    };
    QList<QWidget*> asked{m_content};
    for (QWidget* widget : m_content->findChildren<QWidget*>())
        if (widget->window() == this && widget->isVisibleTo(this))
            asked.append(widget);
    std::stable_sort(asked.begin(), asked.end(),
                     [&](const QWidget* a, const QWidget* b) { return depth(a) > depth(b); });
    for (QWidget* widget : asked) {
        // Taken only by a stack that accepts it: any widget "handles" an event of its own type.
        QEvent escape(NavigationStack::escapeEvent());
        escape.ignore();
        QCoreApplication::sendEvent(widget, &escape);
        if (escape.isAccepted())
            return true;
    }
    return false;
}

void SheetHost::closeEvent(QCloseEvent* event)
{
    if (held() && !m_dismissing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
