#pragma once

#include "app/conversation/Composer.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

class ConversationView;
class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;

// The composer at the bottom of the conversation screen: the stale-control button, the
// "Delivery" picker, the attachment strip, the input row with Send, the status line and the
// held line.
class ComposerWidget : public QWidget
{
    Q_OBJECT

public:
    ComposerWidget(ConversationView& screen, QWidget* parent = nullptr);

    Composer& composer() { return m_composer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    void showFiles();
    void showText();
    void fitField();
    void enable(bool enabled);

    ConversationView& m_screen;
    Composer m_composer;
    QWidget* m_column;
    QPushButton* m_stale;
    QWidget* m_delivery;
    QButtonGroup* m_deliveryChoice;
    QScrollArea* m_strip;
    QWidget* m_stripRow;
    QPlainTextEdit* m_field;
    QToolButton* m_send;
    QWidget* m_sending;
    QWidget* m_conflict;
    QLabel* m_unconfirmed;
    QWidget* m_held;
    QLabel* m_heldText;
    // The editor epoch the field was built with, and the files the strip shows.
    qint64 m_epoch = 0;
    QList<QUuid> m_shownFiles;
    bool m_applying = false;
    // Where the focus went when the composer was disabled under it; it comes back to the field
    // unless the person has moved it on meanwhile.
    std::optional<QPointer<QWidget>> m_focusAway;
};
