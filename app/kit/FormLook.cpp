/*
 * Makes and measures the widgets of form pages. The label makers build on one another: plain()
 * gives the wrapped label, and the others add a tone or a smaller font to it. The text helpers
 * work on strings whose "&" is doubled for controls, and on the width a style leaves for them. The
 * makers called without a parent return a widget the caller must place in a layout or own.
 */
#include "app/kit/FormLook.h"

#include "app/kit/ClampedLabel.h"
#include "app/kit/Look.h"
#include "app/kit/Picker.h"
#include "app/kit/PlainButton.h"
#include "app/kit/PlainCheckBox.h"
#include "app/kit/SectionBox.h"
#include "app/kit/SelectableText.h"
#include "app/kit/Symbol.h"
#include "app/kit/Tone.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace FormLook {

namespace {

QLabel* toned(const QString& text, Tone tone)
{
    QLabel* label = plain(text);
    setTone(*label, tone);
    return label;
}

} // namespace

SectionBox* section(const QString& header, QBoxLayout*& rows)
{
    auto* box = new SectionBox(header);
    // The layout is installed on the box, which owns it; the caller only borrows `rows`.
    rows = new QVBoxLayout(box);
    return box;
}

QLabel* plain(const QString& text, QWidget* parent)
{
    auto* label = new ClampedLabel(ClampedLabel::unlimited, false, parent);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

QLabel* secondary(const QString& text)
{
    QLabel* label = plain(text);
    Look::makeSecondary(*label);
    return label;
}

QLabel* caption(const QString& text)
{
    QLabel* label = secondary(text);
    label->setFont(Look::scaled(label->font(), 0.85));
    return label;
}

QLabel* orange(const QString& text)
{
    return toned(text, Tone::warning);
}

QLabel* red(const QString& text)
{
    return toned(text, Tone::failure);
}

SelectableText* selectable(const QString& text)
{
    return new SelectableText(text);
}

SelectableText* monospaced(const QString& text, qreal scale)
{
    SelectableText* shown = selectable(text);
    shown->setFont(Look::monospace(shown->font(), scale));
    return shown;
}

QString asWritten(QString text)
{
    // "R&D" becomes "R&&D", which a button draws as "R&D". Calling this twice on one text would
    // double the signs again.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString fitted(const QString& held, const QFontMetrics& metrics, int room)
{
    QString written = held;
    // Measuring and cutting work on the characters as drawn: in the held form each "&&" would
    // count as two, and a cut could split the pair. The signs are doubled again after the cut.
    written.replace(QStringLiteral("&&"), QStringLiteral("&"));
    if (metrics.horizontalAdvance(written) <= room)
        return held;
    return asWritten(metrics.elidedText(written, Qt::ElideRight, room));
}

int textRoom(const QWidget& control, QStyle::ContentsType type, const QStyleOption& option,
             int besides)
{
    // Wide enough that no least width of the style's applies.
    constexpr int probe = 1000;
    const QSize content(probe, control.fontMetrics().height());
    // If the style answers 1024 for the content of 1000, it draws 24 around it; a control 200 wide
    // with an icon of 20 then leaves 156 for text.
    const int around =
        control.style()->sizeFromContents(type, &option, content, &control).width() - probe;
    return control.width() - around - besides;
}

QSize capped(QSize hint, int least, const QFontMetrics& metrics, int characters)
{
    // With a hint of 500, a least width of 40 and 30 characters of 7 pixels, the width becomes
    // 250. A narrower hint stays as it is, and the height is never touched.
    hint.setWidth(std::min(hint.width(), least + metrics.averageCharWidth() * characters));
    return hint;
}

int naturalWidth(const QStringList& lines, const QFont& font, qreal margin, int characters)
{
    const QFontMetricsF metrics(font);
    const int widest = QFontMetrics(font).averageCharWidth() * characters;
    int width = 0;
    for (const QString& line : lines) {
        // The margin is added before rounding up: 80.2 and 4 give 85, where dropping the fraction
        // would leave the line a little short of room.
        width = std::max(width, int(std::ceil(metrics.horizontalAdvance(line) + margin)));
        // Once the cap is reached no later line can change the answer, so the rest are not
        // measured. An empty list gives 0.
        if (width >= widest)
            return widest;
    }
    return width;
}

QString tip(const QString& text)
{
    // The text is escaped into rich text, so "<b>" appears as those three characters and long
    // lines can wrap.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QPushButton* button(const QString& objectName, const QString& text, const QString& symbolName)
{
    auto* made = new PlainButton(text);
    made->setObjectName(objectName);
    if (!symbolName.isEmpty())
        made->setIcon(symbol(symbolName));
    return made;
}

QCheckBox* checkBox(const QString& objectName, const QString& text)
{
    auto* box = new PlainCheckBox(text);
    box->setObjectName(objectName);
    return box;
}

QComboBox* picker(const QString& objectName)
{
    auto* box = new Picker;
    box->setObjectName(objectName);
    return box;
}

void clear(QLayout* layout)
{
    // takeAt() hands the item over to this loop and gives null once the layout is empty, which
    // ends it.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // A nested layout is its own item: it is emptied here first, and the delete below then
        // removes the layout itself.
        if (item->layout())
            clear(item->layout());
        // A row may be the sender of the click that led here: it goes once the click is over,
        // and is no longer among the screen's widgets meanwhile.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace FormLook
