/*
 * Checks that separately built draft files get distinct ids even with equal contents, and that
 * none starts with an uploaded name.
 */
#include "client/conversation/DraftFile.h"

#include <gmock/gmock.h>

namespace {

TEST(DraftFile, EveryValueGetsItsOwnIdAndStartsNotUploaded)
{
    const DraftFile first(QStringLiteral("a.txt"), QByteArrayLiteral("bytes"), false);
    DraftFile second(QStringLiteral("a.txt"), QByteArrayLiteral("bytes"), false);
    EXPECT_NE(first.id(), second.id());
    EXPECT_FALSE(first.id().isNull());
    EXPECT_FALSE(second.uploadedName());

    // The copy keeps the id but not later changes, so the upload name set below stays out of it.
    const DraftFile copy = second;
    second.setUploadedName(QStringLiteral("stored-a.txt"));
    EXPECT_EQ(second.uploadedName(), QStringLiteral("stored-a.txt"));
    EXPECT_EQ(copy.id(), second.id());
    EXPECT_FALSE(copy.uploadedName());
}

} // namespace
