#pragma once

#include "workspace/export/page_selection_state.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quendral {

// The content of the page-selection sheet: title, count line, "All" and "None", one checkbox
// per page, the accuracy notice and "Continue", disabled while no page is ticked. A page that
// could not be loaded is named so, unticked, and cannot be ticked.
class PageSelectionSheet : public QWidget {
    Q_OBJECT
public:
    // onDeviceAi: the model serves detection; else the notice says detection matches patterns.
    explicit PageSelectionSheet(int pageCount, QList<int> unavailable = {}, bool onDeviceAi = false,
                                QWidget *parent = nullptr);

    const PageSelectionState &state() const { return m_state; }
    QPushButton *allButton() const { return m_all; }
    QPushButton *noneButton() const { return m_none; }
    QPushButton *continueButton() const { return m_continue; }
    QCheckBox *pageBox(int page) const { return m_boxes.value(page); }
    QLabel *countLabel() const { return m_count; }

signals:
    // The ticked pages, ascending.
    void continued(const QList<int> &pages);

private:
    void render();

    PageSelectionState m_state;
    QLabel *m_count = nullptr;
    QPushButton *m_all = nullptr;
    QPushButton *m_none = nullptr;
    QPushButton *m_continue = nullptr;
    QList<QCheckBox *> m_boxes;
};

} // namespace quendral
