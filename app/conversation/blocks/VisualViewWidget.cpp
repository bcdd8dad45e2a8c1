/*
 * Builds the card's title, block list and note once, then fills them from a spec through
 * setSpec(), which serves both the constructor and later updates. Because the same child widgets
 * are refilled and not replaced, a changed spec does not disturb the layout. fromJson() is the way
 * in for raw text and checks it before any widget is made.
 */
#include "app/conversation/blocks/VisualViewWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/conversation/blocks/PlainLabel.h"
#include "app/conversation/blocks/VisualBlocksWidget.h"
#include "app/kit/PaletteFollower.h"
#include "app/kit/Symbol.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace {

// A tint of the text colour, faint in the light and the dark scheme alike.
QColor cardFill(const QPalette& palette)
{
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(0.06f);
    return fill;
}

} // namespace

VisualViewWidget::VisualViewWidget(Record spec, VisualView::Choose choose, QWidget* parent)
    : RoundedFill(cardFill(QApplication::palette()), 12, parent), m_spec(std::move(spec)),
      m_title(plainLabel({}, BlockFonts::headline(), this)),
      m_blocks(new VisualBlocksWidget({}, std::move(choose), this)), m_note(new QWidget(this))
{
    setObjectName(QStringLiteral("visual"));
    // The fill is a colour computed from the palette, so it has to be computed again when the
    // palette changes.
    followPalette(*this, [this] { setFill(cardFill(palette())); });
    m_title->setObjectName(QStringLiteral("visual-title"));
    m_note->setObjectName(QStringLiteral("visual-live-note"));
    auto* noteRow = new QHBoxLayout(m_note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(m_note);
    showSymbol(*icon, QStringLiteral("function"), 12);
    icon->setProperty("symbol", QStringLiteral("function"));
    noteRow->addWidget(icon, 0, Qt::AlignTop);
    QLabel* note = plainLabel(VisualView::liveNote(), BlockFonts::caption(), m_note);
    note->setForegroundRole(QPalette::PlaceholderText);
    noteRow->addWidget(note, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignTop);
    column->addWidget(m_title);
    column->addWidget(m_blocks);
    column->addWidget(m_note);
    // The card takes the width it is offered but grows no taller than its content asks for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // The title, blocks and note must exist by now. The argument is the member itself, so
    // setSpec() must keep coping with a spec that is its own m_spec.
    setSpec(m_spec);
}

VisualViewWidget* VisualViewWidget::fromJson(const QByteArray& json, VisualView::Choose choose,
                                             QWidget* parent)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A valid JSON array or an empty text is refused too, so callers must handle a null result.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return nullptr;
    return new VisualViewWidget(Record(document.object()), std::move(choose), parent);
}

void VisualViewWidget::setSpec(const Record& spec)
{
    m_spec = spec;
    const QString title = spec.text(QStringLiteral("title"));
    m_title->setText(title);
    // A hidden widget takes no room in the column, so an untitled visual has no gap at the top.
    m_title->setVisible(!title.isEmpty());
    const QList<Record> blocks = spec.records(QStringLiteral("blocks"));
    m_blocks->setBlocks(blocks);
    m_blocks->setVisible(!blocks.isEmpty());
    // The whole spec is tested, so a template in the title brings up the note as well as one in a
    // block.
    m_note->setVisible(VisualView::live(spec.fields()));
}
