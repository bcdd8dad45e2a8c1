#pragma once

#include <QAccessibleWidget>

class PostViewWidget;

// What assistive tools are told of a transcript entry: a section named by who wrote it, whose
// text is the entry's text as shown, so that a finished answer can be announced as one whole.
class PostAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit PostAccessible(PostViewWidget* post);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QString shown() const;
};
