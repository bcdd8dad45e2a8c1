/*
 * Builds the whole list in the constructor and has no way to update it, so a changed block needs a
 * new widget. Each record becomes a row with its number on the left and a column of title, text
 * and meta on the right.
 */
#include "app/conversation/blocks/StepsBlockWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/conversation/blocks/MarkdownLabel.h"
#include "app/conversation/blocks/PlainLabel.h"
#include "app/conversation/posts/ProseText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

StepsBlockWidget::StepsBlockWidget(const Record& block, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("block-steps"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QList<Record> items = block.records(QStringLiteral("items"));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Record& item = items[i];
        auto* row = new QHBoxLayout;
        // Digits of equal width keep the entries' texts in line.
        QFont digits = QApplication::font();
        // Only the families come from the fixed-width font; the size stays that of the application
        // font.
        digits.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
        QLabel* number = plainLabel(QString::number(i + 1) + QLatin1Char('.'), digits, this);
        // plainLabel turns wrapping on; without it a number such as "10." stays on one line.
        number->setWordWrap(false);
        number->setForegroundRole(QPalette::PlaceholderText);
        number->setObjectName(QStringLiteral("step-number"));
        row->addWidget(number, 0, Qt::AlignTop);
        auto* body = new QVBoxLayout;
        body->setSpacing(2);
        QFont bold = QApplication::font();
        bold.setBold(true);
        body->addWidget(plainLabel(item.text(QStringLiteral("title")), bold, this));
        const QString text = item.text(QStringLiteral("text"));
        // An empty text or meta adds no label, which would otherwise leave a gap from the spacing.
        if (!text.isEmpty())
            body->addWidget(markdownLabel(text, this));
        const QString meta = item.text(QStringLiteral("meta"));
        if (!meta.isEmpty()) {
            QLabel* label = plainLabel(meta, BlockFonts::caption(), this);
            label->setForegroundRole(QPalette::PlaceholderText);
            body->addWidget(label);
        }
        // The stretch of 1 gives the spare width to the texts, while the number keeps its own.
        row->addLayout(body, 1);
        column->addLayout(row);
    }
}
