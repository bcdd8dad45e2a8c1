#pragma once

#include <QString>

class Record;

// The one-line state of a continuous run: its state capitalised, then its waiting reason and
// its outcome, each after " · " with "_" read as a space.
QString runState(const Record& run);
