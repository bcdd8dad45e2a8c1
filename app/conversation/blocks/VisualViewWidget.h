#pragma once

#include "app/conversation/blocks/RoundedFill.h"
#include "app/conversation/blocks/VisualView.h"
#include "client/api/Record.h"

#include <QByteArray>

class QLabel;
class VisualBlocksWidget;

// One visual of an answer: its title, its blocks and, when some of its values are computed
// only by the web client, a note saying so; all on a softly filled rounded card.
class VisualViewWidget : public RoundedFill
{
    Q_OBJECT

public:
    VisualViewWidget(Record spec, VisualView::Choose choose, QWidget* parent = nullptr);

    // A visual from the JSON text of a spec; none when the text is not a JSON object.
    static VisualViewWidget* fromJson(const QByteArray& json, VisualView::Choose choose,
                                      QWidget* parent = nullptr);

    // Draws changed content; blocks keep their state by position.
    void setSpec(const Record& spec);
    const Record& spec() const { return m_spec; }
    VisualBlocksWidget* blocks() const { return m_blocks; }

private:
    Record m_spec;
    QLabel* m_title;
    VisualBlocksWidget* m_blocks;
    QWidget* m_note;
};
