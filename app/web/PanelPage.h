#pragma once

#include <QWebEnginePage>
#include <functional>

// The web page of a panel: every navigation goes to `decide` (url, main frame or not) and the
// page never opens a file chooser.
class PanelPage : public QWebEnginePage
{
    Q_OBJECT

public:
    using Decide = std::function<bool(const QUrl& url, bool mainFrame)>;

    PanelPage(QWebEngineProfile* profile, Decide decide, QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    Decide m_decide;
};
