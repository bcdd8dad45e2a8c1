#pragma once

#include "app/web/PageSheet.h"

#include <QWidget>

class ScreenRegistry;
class SheetHost;

// The page sheet as drawn: the registered native screen of the page under a "Done" bar, or
// the web panel alone.
class PageSheetWidget : public QWidget
{
    Q_OBJECT

public:
    PageSheetWidget(Workspace& workspace, const ScreenRegistry& screens, ServerPage page,
                    PageSheet::Finish finish, QWidget* parent = nullptr);

    // Opens the sheet over `parent`.
    static SheetHost* present(Workspace& workspace, const ScreenRegistry& screens, ServerPage page,
                              PageSheet::Finish finish, QWidget* parent);

    PageSheet& sheet() const { return *m_sheet; }

private:
    PageSheet* m_sheet;
};
