/*
 * Builds a navigation stack whose first page is the requested library place, and puts a Done
 * button in the stack's toolbar when that page asks for one.
 */
#include "app/library/LibrarySheetWidget.h"

#include "app/kit/NavigationStack.h"
#include "app/library/LibraryView.h"
#include "app/library/LibraryViewWidget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

LibrarySheetWidget::LibrarySheetWidget(LibraryRequest request, QWidget* parent)
    : QWidget(parent), m_stack(new NavigationStack)
{
    setObjectName(QStringLiteral("library-sheet"));
    // Copied before the request is moved into the root page, because push() still needs the title
    // afterwards.
    const QString title = request.title;
    m_root = new LibraryViewWidget(std::move(request), m_stack);
    if (m_root->view().showsDone()) {
        auto* done = new QPushButton(QStringLiteral("Done"));
        done->setObjectName(QStringLiteral("library-done"));
        connect(done, &QPushButton::clicked, this, [this] {
            // `dismiss` is optional: without it a click does nothing.
            if (m_root->view().request().dismiss)
                m_root->view().request().dismiss();
        });
        m_stack->toolbar()->layout()->addWidget(done);
    }
    m_stack->push(m_root, title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack);
}
