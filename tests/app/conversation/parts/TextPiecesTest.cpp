#include "app/conversation/posts/TextPieces.h"
#include "app/conversation/markdown/InlineMarkdown.h"
#include "app/conversation/posts/ProseRuns.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace TextPiecesTestLocal {

using TextPieces::Piece;

// Paragraphs of prose with inline markup, about 180 characters of HTML each.
QString paragraphs(int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += QStringLiteral("\n\n");
        text += QStringLiteral("Step %1 builds **the site** with `make`. ").arg(i).repeated(3);
    }
    return text;
}

TEST(TextPieces, ProseAndCodeArePiecesOfTheirOwn)
{
    const QList<Piece> pieces =
        TextPieces::pieces(QStringLiteral("Run *it*:\n\n```sh\nls -la\n```\nthen stop."));
    const QList<Piece> expected = {
        {false, {QStringLiteral("Run <em>it</em>:")}},
        {true, {QStringLiteral("ls -la")}},
        {false, {QStringLiteral("then stop.")}},
    };
    EXPECT_EQ(pieces, expected);
}

// As an answer streams in, word by word, the runs before its last stay as they were (so their
// labels keep their layout), each of them holds at least a run's length, and together they
// are the HTML of the whole text.
TEST(TextPieces, StreamedProseKeepsTheRunsBeforeItsLast)
{
    const QString text = paragraphs(24);
    QStringList before;
    int cuts = 0;
    for (qsizetype end = text.indexOf(QLatin1Char(' ')); end > 0;
         end = text.indexOf(QLatin1Char(' '), end + 1)) {
        const QString shown = text.left(end);
        const QList<Piece> pieces = TextPieces::pieces(shown);
        ASSERT_EQ(pieces.size(), 1);
        const QStringList runs = pieces.first().texts;
        ASSERT_EQ(runs.join(QStringLiteral("<br>")), InlineMarkdown::html(shown));
        for (qsizetype i = 0; i + 1 < runs.size(); ++i)
            ASSERT_GE(runs.at(i).size(), TextPieces::runLength);
        for (qsizetype i = 0; i + 1 < before.size(); ++i)
            ASSERT_EQ(runs.value(i), before.at(i)) << "run " << i << " at " << end;
        cuts += int(runs.size() > before.size() && !before.isEmpty());
        before = runs;
    }
    EXPECT_GE(before.size(), 4);
    EXPECT_EQ(cuts, before.size() - 1);
}

// A post's maker, given its text as it streams in or as it is replaced, gives what making the
// pieces anew gives: what it keeps of a segment made before is that segment's own.
TEST(TextPieces, AMakerGivesWhatMakingAnewGives)
{
    const QString answer = QStringLiteral("Run *it*:\n\n```sh\nls -la\n```\nthen **stop** and "
                                          "`wait`.\n\n```\nmake\n```\n") +
                           paragraphs(3);
    TextPieces::Maker maker;
    for (qsizetype end = 1; end <= answer.size(); ++end) {
        const QString shown = answer.left(end);
        ASSERT_EQ(maker.pieces(shown), TextPieces::pieces(shown)) << end;
    }
    for (const QString& replaced :
         {QStringLiteral("Run *it*:\n\n```sh\nls\n```\nthen stop."),
          QStringLiteral("Walk *it*:\n\n```sh\nls\n```\nthen stop."),
          QStringLiteral("```\ncode first\n```\nWalk *it*:"), QStringLiteral("Walk *it*")})
        ASSERT_EQ(maker.pieces(replaced), TextPieces::pieces(replaced)) << replaced.toStdString();
}

// Prose in runs reads as one text: as high as the same prose in a single label.
TEST(TextPieces, RunsStandAsHighAsTheWholeProse)
{
    const QString text = paragraphs(12) + QStringLiteral("\n\n\n\nLast words.");
    const QList<Piece> pieces = TextPieces::pieces(text);
    ASSERT_EQ(pieces.size(), 1);
    ASSERT_GT(pieces.first().texts.size(), 2);
    ProseRuns runs(pieces.first().texts);
    runs.show();
    QApplication::processEvents();
    const std::unique_ptr<QLabel> whole(InlineMarkdown::label(text));
    for (const int width : {250, 400, 780})
        EXPECT_EQ(runs.heightForWidth(width), whole->heightForWidth(width)) << width;
}

} // namespace TextPiecesTestLocal
