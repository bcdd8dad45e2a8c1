#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

// Image bytes drawn scaled to fit the frame its user gives it, aspect ratio kept; nothing at all
// when the bytes are no image.
class ImagePreview : public QWidget
{
    Q_OBJECT

public:
    explicit ImagePreview(QByteArray data = {}, QWidget* parent = nullptr);

    const QByteArray& data() const { return m_data; }
    void setData(QByteArray data);
    // Whether the bytes decoded as an image.
    bool hasImage() const { return !m_image.isNull(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return hasImage(); }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QByteArray m_data;
    QImage m_image;
};
