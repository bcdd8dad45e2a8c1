#pragma once

#include <QGroupBox>

// A form section whose header may be server text: shown as written ("&" is no shortcut), cut
// with "…" to the section's width, and never setting the section's minimum width.
class SectionBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit SectionBox(const QString& header, QWidget* parent = nullptr);

    QString header() const { return m_header; }
    void setHeader(const QString& header);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_header;
};
