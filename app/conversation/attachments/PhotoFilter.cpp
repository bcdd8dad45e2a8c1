#include "app/conversation/attachments/PhotoFilter.h"

#include <QImageReader>
#include <QStringList>

QString photoFilter()
{
    // Each name is a file ending and the reader's name of its format alike.
    static const char* const endings[] = {"jpg",  "jpeg", "png",  "gif", "bmp",
                                          "webp", "heic", "heif", "tif", "tiff"};
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList patterns;
    for (const char* ending : endings) {
        if (readable.contains(QByteArray(ending)))
            patterns.append(QStringLiteral("*.") + QLatin1String(ending));
    }
    return QStringLiteral("Images (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}
