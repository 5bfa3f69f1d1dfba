/*
 * Turns the compiled-in name list into a hash set on the first call and shares that set from then
 * on.
 */
#include "known_first_names.h"

#include <iterator>

namespace quendral {

namespace {

const char *const kKnownFirstNames[] = {
#include "known_first_names_data.inc"
};

} // namespace

const QSet<QString> &knownFirstNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> set;
        set.reserve(qsizetype(std::size(kKnownFirstNames)));
        // Each byte becomes one character, so the data must be Latin-1.
        for (const char *name : kKnownFirstNames)
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return names;
}

} // namespace quendral
