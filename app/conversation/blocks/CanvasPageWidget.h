#pragma once

#include <QWidget>

class CanvasGuard;
class QWebEngineProfile;
class QWebEngineView;

// The sealed web view of one canvas: an off-the-record profile of its own (so two canvases
// share no cookies or storage), every request blocked, the WebRTC constructors removed before
// the page runs, and the page loaded once, when the view is made.
class CanvasPageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CanvasPageWidget(const QString& html, QWidget* parent = nullptr);
    ~CanvasPageWidget() override;

    CanvasGuard* guard() const { return m_guard; }
    QWebEngineView* view() const { return m_view; }

private:
    QWebEngineProfile* m_profile;
    CanvasGuard* m_guard;
    QWebEngineView* m_view;
};
