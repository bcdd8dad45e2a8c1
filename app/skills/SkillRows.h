#pragma once

#include <QString>

class LinkRow;
class QLabel;

// The navigation rows of the skills screens: a title, and a value at the trailing edge.
namespace SkillRows {

LinkRow* link(const QString& objectName, const QString& title, const QString& value = {});
// The trailing value of a row made by link(), to recolour it.
QLabel* value(LinkRow& row);

} // namespace SkillRows
