// placeholder until the station lands
#include "apps/gimbalctl/cli.h"
namespace gimbalctl {
int RunStation(const Args&, Io& io) { return UsageError(io, "station is not built yet"); }
}
