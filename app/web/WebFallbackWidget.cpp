/*
 * Ties a toolbar button to a sheet with the web panel. A click sets the fallback's open flag,
 * openChanged() leads to present(), and closing the sheet clears the flag.
 */
#include "app/web/WebFallbackWidget.h"

#include "app/kit/EngineScreens.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Symbol.h"
#include "app/web/WebFallback.h"

WebFallbackWidget::WebFallbackWidget(Workspace& workspace, ServerPage page, QWidget* parent,
                                     bool identified)
    : QToolButton(parent), m_fallback(new WebFallback(workspace, std::move(page), this))
{
    if (identified)
        setObjectName(QStringLiteral("open-on-web"));
    setText(QStringLiteral("Open on web"));
    setIcon(symbol(QStringLiteral("globe")));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, m_fallback, [this] { m_fallback->setOpen(true); });
    connect(m_fallback, &WebFallback::openChanged, this, [this] {
        if (m_fallback->open())
            present();
    });
}

WebFallbackWidget::~WebFallbackWidget()
{
    // The sheet belongs to window(), not to this button, so it has to be dismissed here; the
    // pointer is null once the sheet is deleted.
    if (m_sheet)
        m_sheet->dismiss();
}

void WebFallbackWidget::present()
{
    QWidget* panel = EngineScreens::webPanel(m_fallback->workspace(), m_fallback->page());
    m_sheet = SheetHost::present(panel, QStringLiteral("Open on web"), window());
    // Without this reset the next click would find the flag already set and open nothing.
    connect(m_sheet, &QDialog::finished, m_fallback,
            [fallback = m_fallback] { fallback->setOpen(false); });
}
