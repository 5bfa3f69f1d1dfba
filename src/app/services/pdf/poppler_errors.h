#pragma once

namespace quendral {

// Counts the errors Poppler reports on this thread while it lives, not its warnings: a damaged content stream
// draws a page blank or in part and says so only through Poppler's error output. Poppler
// reports synchronously on the thread that parses or draws, so renders side by side each
// count their own. Not to be nested.
class PopplerErrorCount {
public:
    PopplerErrorCount();
    ~PopplerErrorCount();
    PopplerErrorCount(const PopplerErrorCount &) = delete;
    PopplerErrorCount &operator=(const PopplerErrorCount &) = delete;

    int count() const { return m_count; }
    // What Poppler's error function calls: one more error for the count on this thread.
    static void noteError();

private:
    int m_count = 0;
};

// Keeps Poppler's core globals (globalParams) for the rest of the process. The Qt binding
// counts its open documents in the core's own initialiser and frees the globals with the last
// one; core objects opened beside it take one count more here, so closing the last Qt document
// cannot take the globals from under a page being drawn. Whichever comes first installs the
// error function; both end in PopplerErrorCount.
void keepPopplerGlobals();

} // namespace quendral
