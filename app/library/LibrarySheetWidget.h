#pragma once

#include "app/library/LibraryRequest.h"

#include <QWidget>

class LibraryViewWidget;
class NavigationStack;

// The file library with its own navigation: the folder it opens at, and the folders, trash,
// project roots, file pages and editors pushed from there.
class LibrarySheetWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LibrarySheetWidget(LibraryRequest request, QWidget* parent = nullptr);

    LibraryViewWidget& root() const { return *m_root; }
    NavigationStack& stack() const { return *m_stack; }

private:
    NavigationStack* m_stack;
    LibraryViewWidget* m_root;
};
