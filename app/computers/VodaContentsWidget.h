#pragma once

#include "app/computers/VodaContents.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

// A listing of the review: a failure with "Retry", the loaded content, or a progress line.
class VodaContentsWidget : public QWidget
{
    Q_OBJECT

public:
    // Pushes the listing of `kind` at `path`, titled `title`.
    using Open =
        std::function<void(VodaContents::Kind kind, const QString& path, const QString& title)>;

    VodaContentsWidget(VodaContents* contents, Open open, QWidget* parent = nullptr);

private:
    void redraw();
    QWidget* failure();
    QWidget* folder(const Record& answer);
    QWidget* file(const Record& answer);
    QWidget* changes(const Record& changes);
    QWidget* diff(const Record& answer);

    VodaContents* m_contents;
    Open m_open;
    QVBoxLayout* m_body;
};
