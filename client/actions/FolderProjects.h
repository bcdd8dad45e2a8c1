#pragma once

#include "client/api/Change.h"

class Record;

// The projects of a registered folder with the policy each has there. A folder "id" that is not
// a UUID is refused with "Folder unavailable.".
Change folderProjects(const Record& folder);
