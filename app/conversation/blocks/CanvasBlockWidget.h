#pragma once

#include "client/api/Record.h"

#include <QWidget>

class CanvasPageWidget;
class QLabel;

// The canvas's title and its sealed page, as wide as offered and exactly its height high.
class CanvasBlockWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CanvasBlockWidget(const Record& block, QWidget* parent = nullptr);

    // Takes the new title and height; the page keeps what it first loaded.
    void setBlock(const Record& block);
    // None when the page could not be made and a line says why in its place.
    CanvasPageWidget* page() const { return m_page; }

private:
    QLabel* m_title;
    QWidget* m_shown;
    CanvasPageWidget* m_page;
};
