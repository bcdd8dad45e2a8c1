#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

#include <QString>

// What the research pages read: the research state with every run, one run again, a folder of
// a run's workspace, and the notebook connection.
namespace ResearchRead {

Change list();
// The research state, asked for with the run's id; the run is found among its "runs".
Change run(const Record& run);
// `path` is relative to the run's workspace, empty for its top. Refuses a run whose "id" is not
// a UUID with "Reload research.".
Change files(const Record& run, const QString& path);
Change connection();

} // namespace ResearchRead
