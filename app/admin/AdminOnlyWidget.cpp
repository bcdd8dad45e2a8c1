/*
 * Shows either the gated screen or the refusal line in one column, and rebuilds that column from
 * nothing whenever the gate reports a flip.
 */
#include "app/admin/AdminOnlyWidget.h"

#include "app/admin/AdminAccount.h"
#include "app/admin/AdminOnly.h"
#include "app/kit/FormLook.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

AdminOnlyWidget::AdminOnlyWidget(std::shared_ptr<AdminAccount> account, Make make,
                                 std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_gate(new AdminOnly(account, this)), m_make(std::move(make)),
      m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    refreshesAccount(this, account->refresh());
    connect(m_gate, &AdminOnly::openChanged, this, &AdminOnlyWidget::redraw);
    // Every gate hears the same change: closing waits until all of them have, so no gate is
    // deleted while the signal still reaches it.
    connect(m_gate, &AdminOnly::dismiss, this,
            [this, dismiss = std::move(dismiss)] { QTimer::singleShot(0, this, dismiss); });
    // The gate emits nothing for the state it starts in, so the first drawing has to be asked for
    // here.
    redraw();
}

void AdminOnlyWidget::redraw()
{
    FormLook::clear(m_column);
    // Reset before the branch, so that content() gives null while the refusal is shown instead of
    // pointing at the screen that was cleared away.
    m_content = nullptr;
    if (m_gate->open()) {
        m_content = m_make();
        m_column->addWidget(m_content);
        return;
    }
    QLabel* refusal = FormLook::secondary(AdminOnly::refusal());
    refusal->setObjectName(QStringLiteral("admin-only"));
    refusal->setAlignment(Qt::AlignCenter);
    m_column->addWidget(refusal);
}
