#include "ArchiveListingHelper.h"
#include "CurrentLanguage.h"

// The listing helper, `lanternglass-list --list-archive LIMIT LANGUAGE PATH`: lists one archive
// within the memory limit its parent set and prints the rows. It links only the core and QtCore,
// so it starts in a few milliseconds where the window's executable would load the whole GUI stack.
int main(int argc, char *argv[])
{
    qb::setLocRole(qb::LocRole::extension);
    return qb::FolderScanner::runListArchiveHelper(argc, argv);
}
