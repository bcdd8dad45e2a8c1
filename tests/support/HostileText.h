#pragma once

#include <QString>
#include <QStringList>

// Ordinary but untidy server text, as a person's own server holds it: every screen must show
// each of these as written, within its page, in plain text.
namespace HostileText {

// 300 characters of words.
QString longTitle();
// 300 characters without a place to break.
QString longWord();
QString arabic();
QString hebrew();
// A name whose "&" a button would take for a shortcut.
QString ampersand();
QString bold();
QString link();
QString markdown();
QString emoji();
// Each of the above, in this order.
QStringList names();
// All of them in one text.
QString mixed();
// Where a record named `name` lies on a computer.
QString path(const QString& name);
// Every text the untidy server sends as one value: the names, mixed() and their paths, longest
// first, so that a text is found whole before the names inside it.
QStringList values();

// Whether `shown` carries a piece of this markup as markup, that is unescaped.
bool holdsMarkup(const QString& shown);
// Whether a control's text (where "&" marks a shortcut) turns the "&" of ampersand() into one.
bool losesAmpersand(const QString& controlText);

} // namespace HostileText
