#include "app/kit/SheetHost.h"

#include <QCloseEvent>
#include <QMetaProperty>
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

void SheetHost::setBusy(bool busy)
{
    m_busy = busy;
}

void SheetHost::follow(QObject* runner)
{
    const QMetaObject* meta = runner->metaObject();
    const int index = meta->indexOfProperty("busy");
    Q_ASSERT(index >= 0 && meta->property(index).hasNotifySignal());
    m_runner = runner;
    const QMetaMethod notify = meta->property(index).notifySignal();
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("readBusy()"));
    connect(runner, notify, this, slot);
    readBusy();
}

void SheetHost::readBusy()
{
    m_busy = m_runner && m_runner->property("busy").toBool();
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

void SheetHost::reject()
{
    if (m_busy && !m_dismissing)
        return;
    QDialog::reject();
}

void SheetHost::closeEvent(QCloseEvent* event)
{
    if (m_busy && !m_dismissing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
