/*
 * Builds the sheet for one server page and chooses its content once, in the constructor. With no
 * native screen the web panel fills the sheet alone; otherwise a "Done" bar sits above the screen
 * made by the registry. Both "Done" and a finishing screen go through the PageSheet child, which
 * closes the sheet through closeSheet().
 */
#include "app/web/PageSheetWidget.h"

#include "app/kit/CloseSheet.h"
#include "app/kit/EngineScreens.h"
#include "app/kit/PageHold.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The sheet gets a copy of the page, since both branches below still need it.
PageSheetWidget::PageSheetWidget(Workspace& workspace, const ScreenRegistry& screens,
                                 ServerPage page, PageSheet::Finish finish, QWidget* parent)
    : QWidget(parent), m_sheet(new PageSheet(
                           workspace, page, std::move(finish), [this] { closeSheet(this); }, this))
{
    setObjectName(QStringLiteral("page-sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!m_sheet->native()) {
        column->addWidget(EngineScreens::webPanel(workspace, page, this));
        return;
    }
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("page-sheet-done"));
    connect(done, &QPushButton::clicked, this, [this] {
        if (!PageHold::holdsWindowOf(this))
            m_sheet->done();
    });
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    bar->addWidget(done);
    bar->addStretch(1);
    column->addLayout(bar);

    // The name is read before the page is moved into the request.
    const QString screen = PageRequest::screen(page);
    // The guarded pointer turns a finish that arrives after the sheet is deleted into a no-op.
    const PageRequest request{workspace, std::move(page),
                              [sheet = QPointer<PageSheet>(m_sheet)](std::optional<Record> record) {
                                  if (sheet)
                                      sheet->nativeFinished(std::move(record));
                              }};
    column->addWidget(screens.make(screen, request, this), 1);
}

SheetHost* PageSheetWidget::present(Workspace& workspace, const ScreenRegistry& screens,
                                    ServerPage page, PageSheet::Finish finish, QWidget* parent)
{
    auto* content = new PageSheetWidget(workspace, screens, std::move(page), std::move(finish));
    // The web panel asks for its own least size; a native screen opens at the page sheet's.
    const QSize size = content->sheet().native() ? QSize(560, 540) : QSize();
    return SheetHost::present(content, QString(), parent, size);
}
