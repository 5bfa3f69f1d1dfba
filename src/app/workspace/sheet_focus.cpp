#include "workspace/sheet_focus.h"

#include <QApplication>
#include <QWidget>

namespace quendral {

bool moveFocusWithinSheet(QWidget &sheet, bool next)
{
    QWidget *current = QApplication::focusWidget();
    QWidget *candidate = current && sheet.isAncestorOf(current) ? current : &sheet;
    // The focus chain is a ring; the bound only guards against a chain that never comes back.
    for (int step = 0; step < 1000; ++step) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == current)
            break;
        if (sheet.isAncestorOf(candidate) && candidate->isVisibleTo(&sheet) && candidate->isEnabled()
            && (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

} // namespace quendral
