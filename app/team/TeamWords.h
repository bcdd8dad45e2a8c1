#pragma once

#include <QString>

class Record;

// The labels the team screens make from server records.
namespace TeamWords {

// "_" turned into spaces, each word's first letter upper case and the rest lower case.
QString capitalised(const QString& text);
// "3 waiting" for a coworker that waits on the person; empty when nothing waits or the count
// is no whole number.
QString waiting(const Record& agent);
// An attention item's two lines: its kind, and what it is about.
QString attentionKind(const Record& item);
QString attentionDetail(const Record& item);
// A task row's two lines: its title (or objective) and its state.
QString workTitle(const Record& task);
QString workState(const Record& task);
// What a coworker's page says first about it.
QString about(const Record& agent);

} // namespace TeamWords
