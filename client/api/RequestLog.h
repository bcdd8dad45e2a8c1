#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QString>

class QUrl;

// The debug line of one request, written when it goes: method, path, outcome and time. It names
// the query's parameters but never their values, and never a header or a body: those carry the
// session cookie, tokens, keys, passwords and people's file names.
class RequestLog
{
public:
    RequestLog(const QLoggingCategory& category, const QByteArray& method, const QUrl& url);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    void answered(int status);
    // An answer whose body ran past the limit, and so was not read.
    void tooLarge(int status);
    void failed(QNetworkReply::NetworkError error);
    void timedOut();
    void cancelled();

private:
    const QLoggingCategory& m_category;
    QByteArray m_method;
    QString m_target;
    QString m_outcome;
    QElapsedTimer m_timer;
};
