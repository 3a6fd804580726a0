#include "core/files/write_strategy.h"

namespace lumivu
{

WriteStrategy ChooseWriteStrategy(const WriteFacts &facts)
{
    if (!facts.exists)
        return WriteStrategy::NewFile;
    // A new file would lose the other names, the owner or the rights, or could not take the name:
    // only the file itself keeps them.
    if (facts.hasOtherNames || !facts.ownerCanBeGiven || !facts.rightsCanBeCopied ||
        !facts.nameCanBeReplaced || !facts.oldFileCanBeBackup)
        return WriteStrategy::InPlace;
    if (facts.canExchange)
        return WriteStrategy::Exchange;
    return facts.canMoveAside ? WriteStrategy::MoveAside : WriteStrategy::InPlace;
}

} // namespace lumivu
