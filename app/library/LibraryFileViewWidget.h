#pragma once

#include "app/library/LibraryFileRequest.h"

#include <QList>
#include <QWidget>
#include <optional>

class LibraryFileView;
class NavigationStack;
class Problem;
class QBoxLayout;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class SelectableText;

// The page of one library file as drawn: the version picker with its actions, the preview, the
// chats using the file and its identifiers. The text editor is pushed on `stack`.
class LibraryFileViewWidget : public QWidget
{
    Q_OBJECT

public:
    LibraryFileViewWidget(LibraryFileRequest request, NavigationStack* stack,
                          QWidget* parent = nullptr);

    LibraryFileView& view() const { return *m_view; }

    // The most preview lines shown.
    static constexpr int previewLines = 60;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void saveExport();

    LibraryFileView* m_view;
    NavigationStack* m_stack;
    QWidget* m_list;
    Problem* m_problem;
    QComboBox* m_version;
    QPushButton* m_copy;
    QPushButton* m_edit;
    QLabel* m_indexError;
    QGroupBox* m_previewSection;
    SelectableText* m_preview;
    QLabel* m_unused;
    QBoxLayout* m_uses;
    SelectableText* m_fileId;
    SelectableText* m_versionId;
    std::optional<QList<Record>> m_drawnVersions;
    std::optional<QList<Record>> m_drawnUses;
    QString m_title;
    bool m_saving = false;
};
