#pragma once

#include "app/conversation/posts/ConversationImage.h"

#include <QWidget>

class ImagePreview;
class QLabel;
class QProgressBar;
class QStackedLayout;

// Draws one photo of a post: the picture at most 280 high, "Image unavailable", or a spinner
// until the first load ends. Loads while shown.
class ConversationImageWidget : public QWidget
{
    Q_OBJECT

public:
    ConversationImageWidget(VudiAPI& api, QString source, QWidget* parent = nullptr);

    ConversationImage& image() { return m_image; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void redraw();

    ConversationImage m_image;
    QStackedLayout* m_stack;
    QProgressBar* m_progress;
    QWidget* m_unavailable;
    ImagePreview* m_preview;
};
