#pragma once

#include <QString>

class Record;

// The lines the computers screens build from a computer's or a folder's record.
namespace ComputerTexts {

// Kind, "Online" or "Offline", and version, joined with " · "; empty parts are left out.
QString summary(const Record& computer);
// "App control on · Tavro off".
QString grants(const Record& folder);

} // namespace ComputerTexts
