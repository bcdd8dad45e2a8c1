/*
 * Hands each navigation request to the owner's callback, where false refuses it, and answers file
 * choosers with an empty selection.
 */
#include "app/web/PanelPage.h"

PanelPage::PanelPage(QWebEngineProfile* profile, Decide decide, QObject* parent)
    : QWebEnginePage(profile, parent), m_decide(std::move(decide))
{}

bool PanelPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    return m_decide(url, isMainFrame);
}

QStringList PanelPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    return {};
}
