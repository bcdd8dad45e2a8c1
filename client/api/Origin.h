#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

using QueryItems = QMap<QString, QString>;

// A validated server address: https, a lower-case host, the port as typed and nothing else.
// Every request URL of the client is made by endpoint(), which never leaves this host.
class Origin
{
public:
    // Throws VudiError when the text is not the bare HTTPS address of a server.
    explicit Origin(const QString& text);

    const QUrl& url() const { return m_url; }
    QString text() const { return m_url.toString(QUrl::FullyEncoded); }

    QUrl endpoint(const QString& path, const QueryItems& query = {}, bool socket = false) const;
    // Whether the URL points at this server: https, the same host in any case, the same port
    // (443 when absent) and no user or password. Path, query and fragment do not matter.
    bool contains(const QUrl& url) const;
    // The token of a password-reset link that this server sent.
    QString resetToken(const QString& link) const;

    friend bool operator==(const Origin& a, const Origin& b) { return a.m_url == b.m_url; }

private:
    QUrl m_url;
};

// Sorted by name, percent-encoded, with "+" always sent as "%2B".
QString encodedQuery(const QueryItems& query);
