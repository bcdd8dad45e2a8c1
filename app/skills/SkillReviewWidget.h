#pragma once

#include <QWidget>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SkillReview;
class VudiAPI;

// Draws "Review skill". The editor takes the loaded instructions with its signals blocked, so
// a reload never counts as an edit; dismissed() asks the presenter to close the review.
class SkillReviewWidget : public QWidget
{
    Q_OBJECT

public:
    SkillReviewWidget(std::shared_ptr<VudiAPI> api, QString id, QWidget* parent = nullptr);

    SkillReview& review() const { return *m_review; }

Q_SIGNALS:
    void dismissed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void fillBody();
    void askDiscard();

    SkillReview* m_review;
    QWidget* m_form;
    QWidget* m_loaded;
    QLabel* m_name;
    QLabel* m_caption;
    QPlainTextEdit* m_body;
    QGroupBox* m_draft;
    QLabel* m_draftNote;
    QPushButton* m_save;
    QPushButton* m_activate;
    QPushButton* m_discard;
    QGroupBox* m_finished;
    QCheckBox* m_enabled;
    QLabel* m_enabledNote;
    bool m_shown = false;
};
