#include "app/web/PageSheet.h"

#include "app/kit/HasNativeScreen.h"

PageSheet::PageSheet(Workspace& workspace, ServerPage page, Finish finish, Dismiss dismiss,
                     QObject* parent)
    : QObject(parent), m_workspace(workspace), m_page(std::move(page)), m_finish(std::move(finish)),
      m_dismiss(std::move(dismiss))
{}

bool PageSheet::native() const
{
    return hasNativeScreen(m_page);
}

void PageSheet::done()
{
    m_dismiss();
}

void PageSheet::nativeFinished(std::optional<Record> record)
{
    // Closing may delete this sheet, so what is needed afterwards is taken first.
    const Finish finish = m_finish;
    m_dismiss();
    finish(std::move(record));
}
