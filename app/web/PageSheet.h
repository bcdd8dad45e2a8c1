#pragma once

#include "app/web/PageRequest.h"
#include "client/documents/ServerPage.h"

#include <QObject>
#include <functional>

class Workspace;

// A sheet for one server page: the native screen when the application has one (with "Done"),
// the web panel otherwise. "Done" only closes the sheet; a native screen that finishes closes
// the sheet first and then hands its record, or none, to `finish`. The web branch never
// calls `finish`.
class PageSheet : public QObject
{
    Q_OBJECT

public:
    using Finish = PageRequest::Finish;
    using Dismiss = std::function<void()>;

    PageSheet(Workspace& workspace, ServerPage page, Finish finish, Dismiss dismiss,
              QObject* parent = nullptr);

    Workspace& workspace() const { return m_workspace; }
    const ServerPage& page() const { return m_page; }
    bool native() const;

    // The "Done" button of the native branch.
    void done();
    // What the native screen is given as its own finish.
    void nativeFinished(std::optional<Record> record);

private:
    Workspace& m_workspace;
    ServerPage m_page;
    Finish m_finish;
    Dismiss m_dismiss;
};
