#pragma once

#include <QWebEnginePage>

// The page of a canvas: it lets its own first load through and then goes nowhere. Later
// navigations of any frame are dropped without a word, and the page shows no dialogs and
// picks no files.
class CanvasGuard : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit CanvasGuard(QWebEngineProfile* profile, QObject* parent = nullptr);

    // Navigations refused so far.
    int refused() const { return m_refused; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;

private:
    bool m_loaded = false;
    int m_refused = 0;
};
