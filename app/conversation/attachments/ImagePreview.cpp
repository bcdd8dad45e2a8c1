/*
 * Decodes image bytes once, when they are set, and paints the result centred at the largest size
 * that fits the widget. Bytes that do not decode leave a null image, for which the hint and height
 * are zero and nothing is painted.
 */
#include "app/conversation/attachments/ImagePreview.h"

#include <QPainter>

ImagePreview::ImagePreview(QByteArray data, QWidget* parent) : QWidget(parent)
{
    setData(std::move(data));
}

void ImagePreview::setData(QByteArray data)
{
    m_data = std::move(data);
    m_image = QImage::fromData(m_data);
    updateGeometry();
    update();
}

QSize ImagePreview::sizeHint() const
{
    return hasImage() ? m_image.size() : QSize(0, 0);
}

int ImagePreview::heightForWidth(int width) const
{
    if (!hasImage() || m_image.width() == 0)
        return 0;
    // The height never exceeds the image's own: a 400 by 200 image asks for 100 at width 200, but
    // still only 200 at width 800.
    return qMin(m_image.height(), width * m_image.height() / m_image.width());
}

void ImagePreview::paintEvent(QPaintEvent*)
{
    if (!hasImage())
        return;
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(rect().center());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}
