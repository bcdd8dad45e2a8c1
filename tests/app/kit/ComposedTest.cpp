#include "app/kit/Composed.h"
#include "app/kit/Confirmation.h"

#include <QFont>
#include <QGlyphRun>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ComposedTestLocal {

namespace {

const QString arabic = u"خطة الحديقة الأسبوعية"_s;
const QString hebrew = u"תוכנית הגינה"_s;
const QString date = u"18 Dec 2026 04:57:53"_s;

// Where each piece of `line` (given in logical order) is drawn on one left-to-right line: its
// left and right edge.
QList<std::pair<qreal, qreal>> drawnPlaces(const QStringList& pieces)
{
    const QString line = pieces.join(QString());
    QTextLayout layout(line, QFont());
    QTextOption option;
    option.setTextDirection(line.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine drawn = layout.createLine();
    drawn.setLineWidth(100'000);
    layout.endLayout();
    QList<std::pair<qreal, qreal>> places;
    qsizetype start = 0;
    for (const QString& piece : pieces) {
        QRectF box;
        for (const QGlyphRun& run : drawn.glyphRuns(int(start), int(piece.size())))
            box = box.united(run.boundingRect());
        places.append({box.left(), box.right()});
        start += piece.size();
    }
    return places;
}

// Whether the pieces are drawn left to right in the order they are written.
bool inWrittenOrder(const QStringList& pieces)
{
    const QList<std::pair<qreal, qreal>> places = drawnPlaces(pieces);
    for (qsizetype index = 1; index < places.size(); ++index)
        if (places.at(index).first < places.at(index - 1).second - 0.5)
            return false;
    return true;
}

struct ComposedLine
{
    const char* name;
    QString line;
    // The same line as its pieces, in logical order: our words and each isolated value.
    QStringList pieces;
};

void PrintTo(const ComposedLine& row, std::ostream* out)
{
    *out << row.name;
}

class ComposedTest : public testing::TestWithParam<ComposedLine>
{};

} // namespace

TEST_P(ComposedTest, ServerTextKeepsItsPlaceInTheLine)
{
    const ComposedLine& row = GetParam();
    EXPECT_EQ(row.line, row.pieces.join(QString()));
    EXPECT_FALSE(row.line.isRightToLeft());
    EXPECT_TRUE(inWrittenOrder(row.pieces));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ComposedTest,
    testing::Values(ComposedLine{"QuotedArabicTitleThenDate",
                                 joined({composed(u"“%1”"_s, {arabic}), date}, u" · "_s),
                                 {isolated(u"“"_s + isolated(arabic) + u"”"_s), u" · "_s,
                                  isolated(date)}},
                    ComposedLine{"QuoteMarksAroundArabic",
                                 composed(u"“%1”"_s, {arabic}),
                                 {u"“"_s, isolated(arabic), u"”"_s}},
                    ComposedLine{"HebrewByAName",
                                 composed(u"%1 by %2"_s, {hebrew, u"Dana"_s}),
                                 {isolated(hebrew), u" by "_s, isolated(u"Dana"_s)}},
                    ComposedLine{"ArabicNameEndingInDigits",
                                 composed(u"What %1 may do"_s, {arabic + u" 2"_s}),
                                 {u"What "_s, isolated(arabic + u" 2"_s), u" may do"_s}},
                    ComposedLine{"AmpersandNameThenHebrewProject",
                                 joined({u"R&D"_s, hebrew, u"3 rules of its own"_s}, u" · "_s),
                                 {isolated(u"R&D"_s), u" · "_s, isolated(hebrew), u" · "_s,
                                  isolated(u"3 rules of its own"_s)}},
                    ComposedLine{"QuestionAboutAnArabicName",
                                 composed(u"Delete %1?"_s, {arabic}),
                                 {u"Delete "_s, isolated(arabic), u"?"_s}}),
    [](const testing::TestParamInfo<ComposedLine>& info) { return std::string(info.param.name); });

// What isolation prevents: written plainly, the date after an Arabic title is drawn before it.
TEST(ComposedLines, WithoutIsolationAnArabicTitleReordersTheDateAfterIt)
{
    EXPECT_FALSE(inWrittenOrder({u"“"_s, arabic, u"” · "_s, date}));
}

TEST(ComposedLines, ValuesAreTakenAsWrittenAndEmptyPartsAreLeftOut)
{
    EXPECT_EQ(composed(u"%2 then %1"_s, {u"%2"_s, u"b"_s}),
              isolated(u"b"_s) + u" then "_s + isolated(u"%2"_s));
    EXPECT_EQ(composed(u"100% of %1"_s, {u"x"_s}), u"100% of "_s + isolated(u"x"_s));
    EXPECT_EQ(joined({QString(), u"a"_s, QString()}, u" · "_s), isolated(u"a"_s));
    EXPECT_EQ(isolated(u"a"_s), QString(QChar(0x2068)) + u"a"_s + QChar(0x2069));
}

// A dialog's label finds each line's direction from its first letter, an isolated name's too:
// a question whose lines begin with right-to-left names still reads in our direction, so the
// date stays after the title it follows.
TEST(ComposedLines, ADialogsLinesReadInOurDirection)
{
    const QString title = composed(u"Send %1 again?"_s, {arabic});
    const QString said = joined({composed(u"“%1”"_s, {arabic}), date});
    const std::unique_ptr<QMessageBox> box(
        questionBox(u"question"_s, title,
                    said + u"\n\n"_s + isolated(hebrew) + u" It is sent again."_s, nullptr));
    QTextDocument shown;
    shown.setPlainText(box->informativeText());
    for (QTextBlock line = shown.begin(); line.isValid(); line = line.next()) {
        if (!line.text().isEmpty()) {
            EXPECT_EQ(line.textDirection(), Qt::LeftToRight) << line.text().toStdString();
        }
    }
    // A line that begins with our words, or one of the server's alone, is left as it is.
    EXPECT_EQ(box->text(), title);
    EXPECT_EQ(inOurDirection(arabic), arabic);
}

} // namespace ComposedTestLocal
