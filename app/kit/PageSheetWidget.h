#pragma once

#include "app/kit/PageSheet.h"

#include <QWidget>

class SheetHost;
class SheetRegistry;

// The page sheet as drawn: the registered native screen of the page under a "Done" bar, or
// the web panel alone.
class PageSheetWidget : public QWidget
{
    Q_OBJECT

public:
    PageSheetWidget(Workspace& workspace, ServerPage page, PageSheet::Finish finish,
                    QWidget* parent = nullptr, const SheetRegistry& registry = defaultRegistry());

    // Opens the sheet over `parent`.
    static SheetHost* present(Workspace& workspace, ServerPage page, PageSheet::Finish finish,
                              QWidget* parent);

    PageSheet& sheet() const { return *m_sheet; }

private:
    static const SheetRegistry& defaultRegistry();

    PageSheet* m_sheet;
};
