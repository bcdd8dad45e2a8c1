#include "app/conversation/TranscriptList.h"

#include "tests/app/EventsSeen.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <functional>
#include <gtest/gtest.h>

namespace TranscriptListTestLocal {

class FixedRow : public QWidget
{
public:
    FixedRow(int height, QWidget* parent) : QWidget(parent), m_height(height) {}
    QSize sizeHint() const override { return {10, m_height}; }

private:
    int m_height;
};

// A row `height` pixels high that claims `estimate` until it is built.
TranscriptList::Row row(const QString& key, int height, int estimate, bool changed = false)
{
    return {key,
            [height](QWidget* parent) { return new FixedRow(height, parent); },
            estimate,
            changed,
            {}};
}

QList<TranscriptList::Row> rows(int count, const QString& prefix = QStringLiteral("r"))
{
    QList<TranscriptList::Row> made;
    for (int i = 0; i < count; ++i)
        made.append(row(prefix + QString::number(i), 10 + i % 7 * 5, 10 + i % 7 * 5));
    return made;
}

// Where each row must start: every row is as high as it claims, except those built, which are
// as high as they are.
void expectTops(const TranscriptList& list, const QHash<QString, int>& builtHeights)
{
    int y = TranscriptList::padding;
    for (const TranscriptList::Row& shown : list.rows()) {
        ASSERT_EQ(list.rowTop(shown.key), y) << shown.key.toStdString();
        y += builtHeights.value(shown.key, shown.estimate) + TranscriptList::spacing;
    }
    const int end = list.rows().isEmpty() ? TranscriptList::padding : y - TranscriptList::spacing;
    EXPECT_EQ(list.contentHeight(), end + TranscriptList::padding);
}

struct Edit
{
    const char* name;
    int kept;
    QList<TranscriptList::Row> rest;
    // Rows that end up taller than they claimed, once built at the end of the list.
    QHash<QString, int> builtHeights;
};

class TranscriptListEdits : public testing::TestWithParam<int>
{};

// Keeping the start of the list and replacing the rest lands on the same tops as drawing the
// resulting rows from scratch, however the rows changed.
TEST_P(TranscriptListEdits, ReplacingTheRestKeepsEveryTopInStep)
{
    QList<TranscriptList::Row> tallLast = rows(300).mid(297);
    tallLast[2] = row(QStringLiteral("r299"), 120, 30, true);
    const QList<Edit> edits = {
        {"the last row grows", 297, tallLast, {{QStringLiteral("r299"), 120}}},
        {"rows appended", 300, rows(40, QStringLiteral("n")), {}},
        {"rows removed", 250, {}, {}},
        {"everything replaced", 0, rows(120, QStringLiteral("x")), {}},
        {"kept beyond the end", 900, rows(3, QStringLiteral("y")), {}},
    };
    const Edit& edit = edits.at(GetParam());
    SCOPED_TRACE(edit.name);

    TranscriptList list;
    list.resize(900, 600);
    list.show();
    list.setRows(rows(300));
    list.scrollToEnd();
    list.replaceRows(edit.kept, edit.rest);
    list.scrollToEnd();
    expectTops(list, edit.builtHeights);
    EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
    if (!list.rows().isEmpty()) {
        EXPECT_TRUE(list.built(list.rows().back().key));
    }

    // Scrolled to the top, the first rows are built and found where they start.
    list.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(list.built(list.rows().front().key));
    expectTops(list, edit.builtHeights);
}

INSTANTIATE_TEST_SUITE_P(Edits, TranscriptListEdits, testing::Range(0, 5));

class GrowingRow : public QWidget
{
public:
    GrowingRow(int height, QWidget* parent) : QWidget(parent), m_height(height) {}
    QSize sizeHint() const override { return {10, m_height}; }
    void setHeight(int height)
    {
        m_height = height;
        updateGeometry();
    }

private:
    int m_height;
};

// A changed row keeps its widget when the row can update it in place, and is built again when
// it cannot; either way it is measured again and the rows below move with it.
TEST(TranscriptList, AChangedRowIsUpdatedInPlaceWhenItCan)
{
    struct Case
    {
        const char* name;
        bool hasUpdate;
        bool updates;
    };
    for (const Case& test :
         {Case{"updated in place", true, true}, Case{"update refused", true, false},
          Case{"no update", false, false}}) {
        SCOPED_TRACE(test.name);
        TranscriptList list;
        list.resize(900, 600);
        list.show();
        const auto growing = [](const QString& key, int height, bool changed) {
            return TranscriptList::Row{
                key,
                [height](QWidget* parent) { return new GrowingRow(height, parent); },
                30,
                changed,
                {}};
        };
        QList<TranscriptList::Row> first = rows(50);
        first.append(growing(QStringLiteral("live"), 40, false));
        first.append(row(QStringLiteral("end"), 1, 1));
        list.setRows(first);
        list.scrollToEnd();
        QWidget* before = list.built(QStringLiteral("live"));
        ASSERT_TRUE(before);

        TranscriptList::Row live = growing(QStringLiteral("live"), 90, true);
        if (test.hasUpdate) {
            live.update = [updates = test.updates](QWidget* built) {
                if (updates)
                    static_cast<GrowingRow*>(built)->setHeight(90);
                return updates;
            };
        }
        list.replaceRows(50, {live, row(QStringLiteral("end"), 1, 1)});
        list.scrollToEnd();
        QWidget* after = list.built(QStringLiteral("live"));
        ASSERT_TRUE(after);
        EXPECT_EQ(after == before, test.updates);
        EXPECT_EQ(after->height(), 90);
        expectTops(list, {{QStringLiteral("live"), 90}, {QStringLiteral("end"), 1}});
    }
}

QString labelText(const QString& key, int lines)
{
    return (key + QLatin1Char(' ')).repeated(8) + QStringLiteral("\nmore").repeated(lines);
}

// A row of text on its own background, so that a row painted in the wrong place shows. A
// changed row takes its new text in place.
TranscriptList::Row labelRow(const QString& key, int lines, bool changed = false)
{
    return {key,
            [key, lines](QWidget* parent) {
                auto* label = new QLabel(labelText(key, lines), parent);
                label->setAutoFillBackground(true);
                QPalette palette = label->palette();
                const QColor colour = QColor::fromHsv(qHash(key) % 360, 200, 200);
                palette.setColor(QPalette::WindowText, colour);
                palette.setColor(QPalette::Text, colour);
                label->setPalette(palette);
                return label;
            },
            20 + 7 * lines, changed,
            [key, lines](QWidget* built) {
                static_cast<QLabel*>(built)->setText(labelText(key, lines));
                return true;
            }};
}

// What the window holds as painted, change after change, against the list drawn anew.
QImage painted(TranscriptList& list)
{
    QApplication::processEvents();
    return QGuiApplication::primaryScreen()
        ->grabWindow(list.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage drawnAnew(TranscriptList& list)
{
    return list.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Rows moved by copying their pixels, rows grown in place and rows built as they come into view
// paint the same picture as drawing the whole list again.
TEST(TranscriptList, WhatIsPaintedStepByStepIsTheListDrawnAnew)
{
    TranscriptList list;
    list.resize(500, 400);
    QList<TranscriptList::Row> shown;
    for (int i = 0; i < 120; ++i)
        shown.append(labelRow(QStringLiteral("r%1").arg(i), i % 4));
    list.setRows(shown);
    list.show();
    list.scrollToEnd();
    ASSERT_EQ(painted(list), drawnAnew(list));
    QScrollBar* bar = list.verticalScrollBar();
    const QList<std::pair<const char*, std::function<void()>>> steps = {
        {"a step up",
         [&] {
             bar->setValue(bar->value() - 37);
         }},
        {"a page up",
         [&] {
             bar->setValue(bar->value() - bar->pageStep());
         }},
        {"a step down",
         [&] {
             bar->setValue(bar->value() + 53);
         }},
        {"far up",
         [&] {
             bar->setValue(bar->value() / 3);
         }},
        {"to the end",
         [&] {
             list.scrollToEnd();
         }},
        {"the last row grows at the end",
         [&] {
             list.replaceRows(119, {labelRow(QStringLiteral("r119"), 9, true)});
             list.scrollToEnd();
         }},
        {"a row appended at the end",
         [&] {
             list.replaceRows(120, {labelRow(QStringLiteral("r120"), 2)});
             list.scrollToEnd();
         }},
        {"the last row grows as the view keeps to the end",
         [&] {
             list.replaceRows(120, {labelRow(QStringLiteral("r120"), 7, true)},
                              TranscriptList::Keep::End);
         }},
        {"a row appended as the view keeps to the end",
         [&] {
             list.replaceRows(121, {labelRow(QStringLiteral("r121"), 1)},
                              TranscriptList::Keep::End);
         }},
        {"rows replaced as the view keeps to the end",
         [&] {
             QList<TranscriptList::Row> fewer = shown.mid(0, 100);
             fewer.append(labelRow(QStringLiteral("r100"), 5, true));
             list.setRows(fewer, TranscriptList::Keep::End);
         }},
        {"the last rows removed",
         [&] {
             list.replaceRows(117, {});
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        ASSERT_EQ(painted(list), drawnAnew(list));
    }
}

// `count` rows of a line each, shown and painted at their end.
QList<TranscriptList::Row> shownAtTheEnd(TranscriptList& list, int count)
{
    list.resize(500, 400);
    QList<TranscriptList::Row> shown;
    for (int i = 0; i < count; ++i)
        shown.append(labelRow(QStringLiteral("r%1").arg(i), 1));
    list.setRows(shown);
    list.show();
    list.scrollToEnd();
    painted(list);
    return shown;
}

// As the last row grows and the view keeps to the end, the rows above move by copying their
// pixels: only the last row, which covers the strip that comes into view, is painted again.
TEST(TranscriptList, KeepingToTheEndPaintsOnlyWhatComesIntoView)
{
    TranscriptList list;
    const QList<TranscriptList::Row> shown = shownAtTheEnd(list, 60);
    QWidget* last = list.built(QStringLiteral("r59"));
    ASSERT_TRUE(last);

    EventsSeen paints(QEvent::Paint);
    QList<QWidget*> above;
    for (const TranscriptList::Row& row : std::as_const(shown)) {
        QWidget* built = list.built(row.key);
        if (built && built != last) {
            built->installEventFilter(&paints);
            above.append(built);
        }
    }
    list.replaceRows(59, {labelRow(QStringLiteral("r59"), 7, true)}, TranscriptList::Keep::End);
    const QImage picture = painted(list);
    for (QWidget* row : std::as_const(above))
        EXPECT_FALSE(paints.seen.contains(row)) << row->property("rowKey").toString().toStdString();
}

// In a long list kept at its end the handle stays where it is as the last row grows, so the
// scroll bar is not painted again, though the list passes through a range whose end the view
// has not reached yet; a step up moves the handle and paints it.
TEST(TranscriptList, TheScrollBarPaintsAgainOnlyWhenItsHandleMoves)
{
    TranscriptList list;
    shownAtTheEnd(list, 3000);
    QScrollBar* bar = list.verticalScrollBar();
    EventsSeen paints(QEvent::Paint);
    bar->installEventFilter(&paints);

    for (int lines = 2; lines < 6; ++lines) {
        list.replaceRows(2999, {labelRow(QStringLiteral("r2999"), lines, true)},
                         TranscriptList::Keep::End);
        painted(list);
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(paints.seen.contains(bar));
    // Drawing the list anew paints every widget: the picture is compared after the count.
    EXPECT_EQ(painted(list), drawnAnew(list));

    paints.seen.clear();
    bar->setValue(bar->value() - bar->maximum() / 3);
    const QImage moved = painted(list);
    EXPECT_TRUE(paints.seen.contains(bar));
    EXPECT_EQ(moved, drawnAnew(list));
}

// What a widget it watches has painted, in its own coordinates.
class PaintedRegion : public QObject
{
public:
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A handle that moves a little, as rows below the view grow, paints the bar again only around
// its old and new places; the picture is still the list drawn anew.
TEST(TranscriptList, AHandleThatMovesALittlePaintsOnlyAroundIt)
{
    TranscriptList list;
    shownAtTheEnd(list, 3000);
    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    painted(list);
    PaintedRegion bars;
    bar->installEventFilter(&bars);
    const int handleBefore = bar->value() * 1000 / bar->maximum();
    for (int lines = 50; lines <= 200; lines += 50) {
        list.replaceRows(2999, {labelRow(QStringLiteral("r2999"), lines, true)});
        painted(list);
    }
    ASSERT_LT(bar->value() * 1000 / bar->maximum(), handleBefore);
    ASSERT_FALSE(bars.region.isEmpty());
    EXPECT_LT(bars.region.boundingRect().height(), bar->height() / 3);
    EXPECT_EQ(painted(list), drawnAnew(list));
}

} // namespace TranscriptListTestLocal
