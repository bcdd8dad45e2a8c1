/*
 * Checks that message boxes show markup in their text literally, both for a box built by
 * confirmation and for one passed through makePlain after its texts are set.
 */
#include "app/kit/PlainMessageBox.h"
#include "app/kit/Confirmation.h"

#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace PlainMessageBoxTestLocal {

// Finds Qt's own label by its internal object name. Qt creates that label once informative text is
// set, so the result can be null and the caller asserts on it before use.
QLabel* informative(QMessageBox& box)
{
    return box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
}

// A chat title or a host's sentence with markup in it is shown as it came, and its link opens
// nothing.
TEST(PlainMessageBoxTest, ServerTextInAMessageIsNeverMarkup)
{
    const QString message = QStringLiteral("<a href=\"https://example.com\">Trip</a> <b>plan</b>");

    const Confirmation question =
        confirmation(QStringLiteral("delete-question"), QStringLiteral("Delete?"), message,
                     QStringLiteral("Delete"), QStringLiteral("confirm-delete"), nullptr);
    std::unique_ptr<QMessageBox> owned(question.box);
    QMessageBox box;
    box.setText(QStringLiteral("Use this choice?"));
    box.setInformativeText(message);
    makePlain(box);

    for (QMessageBox* shown : {question.box, &box}) {
        QLabel* label = informative(*shown);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), message);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->openExternalLinks());
        EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    }
}

} // namespace PlainMessageBoxTestLocal
