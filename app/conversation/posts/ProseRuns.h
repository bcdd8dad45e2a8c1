#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class ProseText;

// Prose in several runs of paragraphs (see TextPieces), one text each, stacked without a gap
// so that they read as one text. A new text lays out again only the runs that changed.
// Each run is as high as its text at the runs' width, whatever height the runs are given: a
// run added below, or one that grows, never squeezes the runs above it, which would repaint
// them.
class ProseRuns : public QWidget
{
    Q_OBJECT

public:
    explicit ProseRuns(const QStringList& runs, QWidget* parent = nullptr);

    void setRuns(const QStringList& runs);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    void stack();

    QStringList m_runs;
    QList<ProseText*> m_texts;
};
