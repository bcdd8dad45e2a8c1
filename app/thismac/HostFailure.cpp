#include "app/thismac/HostFailure.h"

#include "client/api/Error.h"

QString failureText(const std::exception& failure)
{
    if (const auto* error = dynamic_cast<const Error*>(&failure))
        return error->message();
    return QString::fromUtf8(failure.what());
}

QString trimSpacesAndTabs(const QString& text)
{
    const auto blank = [](QChar character) {
        return character == u' ' || character == u'\t';
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}
