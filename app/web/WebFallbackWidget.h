#pragma once

#include "client/documents/ServerPage.h"

#include <QPointer>
#include <QToolButton>

class SheetHost;

class WebFallback;
class Workspace;

// "Open on web" as a button for a screen's toolbar ("open-on-web"), or, with `identified`
// false, as a plain button in a screen's own layout. Opens the web panel in a sheet, which goes
// with the button's screen (a screen behind a gate that closes takes its web page along).
class WebFallbackWidget : public QToolButton
{
    Q_OBJECT

public:
    WebFallbackWidget(Workspace& workspace, ServerPage page, QWidget* parent = nullptr,
                      bool identified = true);
    ~WebFallbackWidget() override;

    WebFallback& fallback() const { return *m_fallback; }

private:
    void present();

    WebFallback* m_fallback;
    QPointer<SheetHost> m_sheet;
};
