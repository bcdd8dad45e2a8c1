#pragma once

class Record;

// Only a project record saying "owner" for this very account makes the person the owner.
bool ownsProject(const Record& project, const Record& account);
