#pragma once

#include <QGroupBox>

// A form section whose header may be server text: shown as written ("&" is no shortcut), cut
// with "…" to the section's width, and never setting the section's minimum width. A header of
// several names in a line of ours ("%1 / %2") keeps each of them: the names share the width the
// line leaves them, each cut to its share.
class SectionBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit SectionBox(const QString& header, QWidget* parent = nullptr);

    QString header() const { return m_header; }
    void setHeader(const QString& header);
    // `pattern` with %1, %2, … standing for `names`, as composed() makes it.
    void setHeader(const QString& pattern, const QStringList& names);

    QSize minimumSizeHint() const override;
    // The header as drawn at the section's width.
    QString shownHeader() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The header as drawn in `room` pixels.
    QString fitted(int room) const;
    int headerRoom() const;

    QString m_header;
    QString m_pattern;
    QStringList m_names;
};
