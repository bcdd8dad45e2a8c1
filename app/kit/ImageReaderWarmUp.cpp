#include "app/kit/ImageReaderWarmUp.h"

#include <QBuffer>
#include <QImageReader>
#include <QThreadPool>

void warmUpImageReaders()
{
    QThreadPool::globalInstance()->start([] {
        // An empty device with no format: Qt asks each plugin in turn, and none reads it.
        QBuffer nothing;
        QImageReader probe(&nothing);
        probe.canRead();
    });
}
