#pragma once

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Every message of the "velquarin." categories while it lives, debug and info included; other
// messages go on to the handler that was there before. One at a time; any thread may write.
class CapturedLog
{
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // Each message as "category: text", in order of arrival.
    QStringList lines() const;
    // All the lines, one per line.
    QString text() const;
};

// Success when each pattern matches some whole line of the log and no line holds any of the
// secrets; a failure names what is missing or leaked and shows the log.
testing::AssertionResult logMatches(const CapturedLog& log, const QStringList& patterns,
                                    const QStringList& secrets);
