#pragma once

#include "app/conversation/blocks/CanvasPageWidget.h"
#include "client/api/Record.h"

#include <QWidget>

class QLabel;

// The canvas's title and its sealed page, as wide as offered and exactly its height high.
class CanvasBlockWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CanvasBlockWidget(const Record& block, QWidget* parent = nullptr);

    // Takes the new title and height; the page keeps what it first loaded.
    void setBlock(const Record& block);
    // None when the page could not be made and a line says why in its place. Cast here rather
    // than in the block's own code: the page's class lives in the engine plugin, and a checked
    // cast in this library would need its type information at link time.
    CanvasPageWidget* page() const { return static_cast<CanvasPageWidget*>(m_page); }

private:
    QLabel* m_title;
    QWidget* m_shown;
    QWidget* m_page;
};
