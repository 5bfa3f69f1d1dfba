/*
 * Registers with the shell a factory lambda that holds its own copy of the sharer, which therefore
 * outlives this call.
 */
#include "shell/library/library_screens.h"

#include "shell/app_shell.h"
#include "shell/library/library_list_screen.h"

namespace quendral {

void installLibraryScreens(SharerFactory sharer)
{
    AppShell::setLibraryFactory([sharer](int) -> QWidget * {
        LibraryScreenDependencies dependencies;
        dependencies.sharer = sharer;
        return new LibraryListScreen(dependencies);
    });
}

} // namespace quendral
