#pragma once

#include "app/conversation/posts/PostView.h"
#include "app/conversation/posts/TextPieces.h"

#include <QWidget>
#include <functional>

class ConversationImageWidget;
class QVBoxLayout;
class VudiAPI;

// Draws one transcript entry. Rebuilt in place by setPost; photos whose source stays are kept,
// so a redraw of the transcript does not fetch them again, and when only the text changed (an
// answer streaming in) only the pieces of text that changed are drawn again.
class PostViewWidget : public QWidget
{
    Q_OBJECT

public:
    using Choose = std::function<void(const QString&)>;

    PostViewWidget(VudiAPI& api, Post post, Choose choose, QWidget* parent = nullptr);

    const PostView& view() const { return m_view; }
    void setPost(Post post);
    // The widgets of the post's visual blocks, in order.
    const QList<QWidget*>& visuals() const { return m_visuals; }
    // The post's text as it is shown, paragraph after paragraph.
    QString shownText() const;
    // Tells a screen reader the post's text as a whole, as once an answer is finished.
    void announce();

private:
    void rebuild();
    void showText();
    void drawTool();
    void drawPost();
    QWidget* roleLabel() const;
    QWidget* shareButton() const;

    VudiAPI& m_api;
    PostView m_view;
    Choose m_choose;
    QVBoxLayout* m_column;
    QList<ConversationImageWidget*> m_photos;
    QList<QWidget*> m_visuals;
    // The text as drawn: its pieces (the ones made last), their widgets and the share action
    // below them.
    TextPieces::Maker m_pieceMaker;
    QList<QWidget*> m_texts;
    QWidget* m_share = nullptr;
};
