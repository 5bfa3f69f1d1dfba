#pragma once

#include "library_fixture.h"
#include "library_screen_fakes.h"

#include "services/library/library_service.h"

#include <memory>

namespace quendral::test {

enum class EntryState { notRedacted, redacted, exported, redactedMissing, neither };

// A real library in a temporary folder, with entries in the states the screens tell apart.
class LibraryWorld {
public:
    LibraryWorld();

    LibraryService::Entry add(EntryState state, const QString &title = QStringLiteral("Tax return"), int pages = 3);
    LibraryService::Entry find(const QString &id) const;
    void removeFile(const QString &relativePath) const;

    LibraryFixture fixture;
    std::unique_ptr<LibraryService> library;
};

} // namespace quendral::test
