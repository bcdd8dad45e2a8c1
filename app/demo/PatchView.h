#pragma once

#include "app/kit/Tone.h"
#include "client/conversation/VodaChange.h"

#include <QFrame>

class QLabel;
class QScrollArea;
class QToolButton;

// A sample change as a collapsible two-line patch: the removed line over the added one.
class PatchView : public QFrame
{
    Q_OBJECT

public:
    explicit PatchView(VodaChange change, QWidget* parent = nullptr);

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // Every sample patch removes one line and adds one, whatever it holds.
    static QString counts();
    // What a screen reader says for a row: "Added …" for "+", "Removed …" for anything else.
    static QString rowLabel(const QString& prefix, const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitLines();
    QWidget* line(const QString& prefix, const QString& text, Tone tone);
    void redraw();

    VodaChange m_change;
    bool m_expanded = true;
    QToolButton* m_header;
    QLabel* m_chevron;
    QWidget* m_body;
    QScrollArea* m_scroll;
    QWidget* m_lines;
};
