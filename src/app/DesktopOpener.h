#pragma once
// Hands a page or a document to the desktop's opener, xdg-open, and waits
// for what it says. The opener ends with a failure status when it finds
// nothing that opens the page (3: no browser or tool, 4: the tool failed),
// and a page handed over that way would otherwise just not appear. The
// wait serves events, so the window stays alive, and is bounded: an opener
// that is still running then has started a browser it waits for (a desktop
// without a launcher of its own runs the browser in its place).
#include <QString>

class QUrl;

enum class DesktopOpen {
  Opened,    // ended well, or still running when the wait was over
  Failed,    // ended with a failure status, crashed or did not start; why says so
  NoOpener,  // no xdg-open on the search path
};

inline constexpr int kDesktopOpenWaitMs = 3000;

// Runs xdg-open on url (a local file as its path) and waits at most waitMs
// for its end. why gets the opener's status and complaint on a failure.
DesktopOpen OpenOnDesktop(const QUrl& url, QString* why, int waitMs = kDesktopOpenWaitMs);
