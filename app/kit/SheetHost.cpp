#include "app/kit/SheetHost.h"

#include "app/kit/PageHold.h"

#include <QCloseEvent>
#include <QVBoxLayout>

SheetHost::SheetHost(QWidget* content, const QString& title, QWidget* parent)
    : QDialog(parent), m_content(content)
{
    setObjectName(QStringLiteral("sheet"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

SheetHost* SheetHost::present(QWidget* content, const QString& title, QWidget* parent)
{
    auto* host = new SheetHost(content, title, parent);
    host->setAttribute(Qt::WA_DeleteOnClose);
    host->open();
    return host;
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
