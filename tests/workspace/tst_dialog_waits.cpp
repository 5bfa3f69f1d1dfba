/*
 * Checks that a coroutine waiting on a dialog resumes when the dialog is answered. One test feeds
 * its own dialog a click, an Escape key or a delete; the other clicks through the dialogs that
 * WidgetPrompter opens. In both, the task is started first, the answer is queued to come from the
 * event loop, and only then is the task awaited, so a wait that never resumes shows as an empty
 * result.
 */
#include "tst_dialog_waits.h"

#include "loop_input.h"
#include "base/signal_wait.h"
#include "workspace/route_navigator.h"
#include "workspace/widget_prompter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace quendral;

void DialogWaitTest::selfDeletingDialogResumesItsWait_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("expected");
    QTest::newRow("accepted by a click") << QStringLiteral("click") << int(QDialog::Accepted);
    QTest::newRow("rejected by Escape") << QStringLiteral("escape") << int(QDialog::Rejected);
    // No result code comes from a deleted dialog, so the expected value is the fallback given to
    // finishedCode as its second argument.
    QTest::newRow("destroyed without finishing counts as cancel") << QStringLiteral("destroy") << int(QDialog::Rejected);
}

// The plain case behind every dialog of the program: a dialog that deletes itself on closing,
// answered from inside the event loop.
void DialogWaitTest::selfDeletingDialogResumesItsWait()
{
    QFETCH(QString, input);
    QFETCH(int, expected);
    QWidget window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The QPointer turns null when the dialog is destroyed, so the last check can look at it
    // without touching freed memory.
    QPointer<QDialog> dialog = new QDialog(&window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() returns at once, unlike exec(), so the wait can be attached before any input arrives.
    dialog->open();
    QCoro::Task<int> waiting = finishedCode(dialog.data(), QDialog::Rejected);
    QTimer::singleShot(100, &window, [&] {
        if (input == QLatin1String("click"))
            QTest::mouseClick(ok, Qt::LeftButton);
        else if (input == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            delete dialog;
    });
    const std::optional<int> result = test::awaitWithin(std::move(waiting));
    QVERIFY2(result, "the wait never resumed");
    QCOMPARE(*result, expected);
    // Deletion on close is deferred to a later turn of the event loop, so this check has to keep
    // the loop running until it happens.
    QTRY_VERIFY(!dialog);
}

namespace {

// Searches all descendants for an exact text match and returns null if there is none, so the texts
// clicked must equal those passed to the prompter.
QPushButton *buttonNamed(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

// The workspace's real dialogs, answered by clicks on their buttons.
void DialogWaitTest::prompterAnswersFromClicks()
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    RouteNavigator navigator;
    WidgetPrompter prompter(&window, navigator);

    for (const QString &answer : {QStringLiteral("Clear"), QStringLiteral("Cancel")}) {
        QCoro::Task<bool> asking = prompter.confirm(QStringLiteral("Clear page?"), QStringLiteral("body"),
                                                    QStringLiteral("Cancel"), QStringLiteral("Clear"));
        // Read straight after the call, so the prompter must have opened its dialog before its
        // coroutine first suspends.
        QPointer<QWidget> dialog = navigator.top();
        QVERIFY(dialog);
        test::fromLoop([&] { QTest::mouseClick(buttonNamed(dialog, answer), Qt::LeftButton); });
        const std::optional<bool> confirmed = test::awaitWithin(std::move(asking));
        QVERIFY2(confirmed, qPrintable(answer + QStringLiteral(": the wait never resumed")));
        QCOMPARE(*confirmed, answer == QLatin1String("Clear"));
    }

    QCoro::Task<bool> acknowledging = prompter.acknowledge(QStringLiteral("OCR"), QStringLiteral("body"), QStringLiteral("OK"));
    QPointer<QWidget> warning = navigator.top();
    QVERIFY(warning);
    test::fromLoop([&] { QTest::mouseClick(buttonNamed(warning, QStringLiteral("OK")), Qt::LeftButton); });
    const std::optional<bool> acknowledged = test::awaitWithin(std::move(acknowledging));
    QVERIFY2(acknowledged, "the acknowledgement never resumed");
    QVERIFY(*acknowledged);
}
