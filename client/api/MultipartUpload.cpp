/*
 * Wraps one file in a multipart form, POSTs it and parses the answer as a Record.
 */
#include "client/api/MultipartUpload.h"

#include "client/api/VudiAPI.h"
#include "client/conversation/DraftFile.h"
#include "client/text/TextRules.h"

QString safeFileName(const QString& name)
{
    QString safe = name;
    // Works on a copy, one character for one: a"b/c.txt becomes a_b_c.txt.
    for (QChar& c : safe) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('"') ||
            c == QLatin1Char('/') || c == QLatin1Char('\\'))
            c = QLatin1Char('_');
    }
    return safe;
}

QByteArray multipartBody(const DraftFile& file, const QString& boundary)
{
    const QByteArray mark = boundary.toUtf8();
    QByteArray body;
    // The 256 bytes are room for the form's own lines; a long name only makes the array grow.
    body.reserve(file.data().size() + 256);
    body += "--" + mark + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" +
            safeFileName(file.name()).toUtf8() + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += file.data();
    // The line break before the mark belongs to the boundary, not to the file, so the file's bytes
    // arrive unchanged.
    body += "\r\n--" + mark + "--\r\n";
    return body;
}

QCoro::Task<Record> multipartUpload(VudiAPI& api, DraftFile file, QString path, QueryItems query,
                                    Cancellation cancellation)
{
    QNetworkRequest request = api.request(path, query);
    // The header and the body must carry the same boundary, or the server cannot find the part.
    const QString boundary = TextRules::newUuid();
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("multipart/form-data; boundary=" + boundary.toUtf8()));
    const HttpAnswer answer = co_await api.perform(
        std::move(request), "POST", multipartBody(file, boundary), std::move(cancellation));
    co_return Record::fromData(answer.body);
}
