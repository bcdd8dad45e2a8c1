#pragma once

#include "app/research/ResearchPublish.h"

#include <QWidget>

class QBoxLayout;
class SectionBox;
class QLabel;

// "Publish files" as drawn: the folder shown with its entries, then the files chosen and
// "Publish to project". It lists its folder each time it is shown.
class ResearchPublishWidget : public QWidget
{
    Q_OBJECT

public:
    ResearchPublishWidget(std::shared_ptr<VudiAPI> api, Record run, QString project,
                          ResearchPublish::Done done, std::function<void()> dismiss,
                          QWidget* parent = nullptr);

    ResearchPublish& page() const { return *m_page; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    QWidget* entryRow(const Record& entry);

    ResearchPublish* m_page;
    QWidget* m_form;
    SectionBox* m_folder;
    QLabel* m_footer;
    QBoxLayout* m_entries;
    QBoxLayout* m_selected;
};
