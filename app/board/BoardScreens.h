#pragma once

#include <QString>
#include <optional>

class QWidget;
class ScreenRegistry;
class Workspace;

// The board of a project, opened on one of its work items when `item` names one. For the
// project screens and for board pages opened in a page sheet.
QWidget* projectBoard(Workspace& workspace, const QString& project,
                      const std::optional<QString>& item, QWidget* parent);

// The continuous runs of a project behind the administrator gate, with the page of `run` pushed
// when it names one. For the project screens and for continuous-work pages.
QWidget* projectContinuous(Workspace& workspace, const QString& project,
                           const std::optional<QString>& run, QWidget* parent);

// Board and continuous-work pages open these screens instead of the web panel.
void registerBoardScreens(ScreenRegistry& screens);
