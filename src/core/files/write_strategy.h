#pragma once

// How a file's new content takes its place, chosen from what the file and its file system allow.
namespace lumivu
{

enum class WriteStrategy {
    NewFile,   // there is no file: a complete new one takes the name, never replacing one
    Exchange,  // the complete new file and the old one exchange names in one step
    MoveAside, // the old file is moved aside to a hidden name, checked, and the complete new
               // file then takes the free name
    InPlace,   // the old file is written over, after a complete copy and a mark beside it
};

// What is known of the file and its file system. The "cannot" facts are learnt as the writer goes:
// a strategy or the staging that meets one of them stops before changing anything, and the choice
// is made again.
struct WriteFacts {
    bool exists = true;             // a file stands at the name
    bool hasOtherNames = false;     // hard links that must keep showing it (none of them a backup)
    bool ownerCanBeGiven = true;    // a new file can have its owner and group
    bool rightsCanBeCopied = true;  // its ACL and extended attributes can pass to a new file
    bool nameCanBeReplaced = true;  // false for a mount point, or a name on another file system
    bool oldFileCanBeBackup = true; // the backup's folder is on the file's file system, so the old
                                    // file itself can take the backup name
    bool canExchange = true;        // the file system exchanges two names in one step
    bool canMoveAside = true;       // it renames a file to another name in the folder
    // A file staged without a name can be given one (through /proc or its descriptor). Not a
    // matter of the strategy: where it cannot, the new file is staged under a hidden name instead.
    bool unnamedFilesCanBeNamed = true;
};

WriteStrategy ChooseWriteStrategy(const WriteFacts &facts);

} // namespace lumivu
