/*
 * Names a document after its source and turns file bytes into editable text or a digest; decode()
 * accepts only bytes that encoding the text again would reproduce exactly.
 */
#include "client/documents/TextDocument.h"

#include "client/api/VudiError.h"

#include <QCryptographicHash>
#include <QStringDecoder>

QString TextDocument::name() const
{
    if (const auto* library = std::get_if<Library>(&source))
        return library->entry.text(QStringLiteral("name"));
    const QStringList pieces =
        std::get<Workspace>(source).path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

QString TextDocument::decode(const QByteArray& bytes)
{
    if (bytes.size() > limit)
        throw VudiError(QStringLiteral("Files up to 1 MB can be edited here."));
    // A leading byte order mark stays in the text, so that saving writes it back.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = utf8.decode(bytes);
    // A zero byte is valid UTF-8, so it needs a test of its own. The comparison also refuses bytes
    // that decode without an error but would be written back differently.
    if (bytes.contains('\0') || utf8.hasError() || text.toUtf8() != bytes)
        throw VudiError(QStringLiteral("Only UTF-8 text files can be edited here."));
    return text;
}

QString TextDocument::digest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
