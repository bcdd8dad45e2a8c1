#pragma once

#include <QIcon>
#include <QIconEngine>

// An icon engine that draws another icon in a way of its own: the sizes, the name and whether
// there is an icon at all are those of the icon it wraps.
class WrappedIcon : public QIconEngine
{
public:
    explicit WrappedIcon(QIcon icon) : m_icon(std::move(icon)) {}

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString iconName() override;
    bool isNull() override;

protected:
    const QIcon& wrapped() const { return m_icon; }

private:
    QIcon m_icon;
};
