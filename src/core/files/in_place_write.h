#pragma once

#include "core/files/write_request.h"

// The write in place: the strategy for a file that only its own file can keep (other names, an
// owner or rights a new file cannot have, a name that cannot be replaced). In order: a complete
// copy of the old content (the backup, and a hidden copy where the backup cannot be the one the
// mark names), the mark (write_mark.h), a write lease where the system grants one
// (write_lease.h), the last look at the file, the write, its rights applied again, the read-back,
// and the one way back: the old content put back in place, only over a torn write of its own
// (torn_write.h). The map of what a kill leaves after each step is at the head of file_writer.h.
namespace lumivu::write_request
{

// The file itself written over, so that its other names, owner, rights and name stay: after a
// complete copy of it (the backup, or a hidden copy) and a mark that names the copy, which the
// next run puts it back from if the write is cut short. From the last look at the file through
// the read-back, other programs are held off it where the system allows (write_lease.h), for as
// long as the system's lease-break time at the most: a pending-event pass that lasts longer (a
// dialog opened from it) lets another program's open go on meanwhile.
StrategyEnd WriteInPlace(const WriteRequest &request, OpenedTarget &target);

} // namespace lumivu::write_request
